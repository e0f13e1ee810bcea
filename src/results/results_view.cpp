/*
 * Mirrors the state's panel boxes and three grids in widgets, and passes the user's cell selection
 * and choice of tab back to the state. Signals of MainState drive the updates, and the slots read
 * the current values from the state rather than keep their own. A flag or a comparison stops a
 * change from echoing between widget and state. GridsView makes its grids late: until makeGrid()
 * has run for a tab, it answers for the grid's size and notes whether a selection is due. A grid
 * emits layoutSynced after a layout or resize, and the warning picture is then placed over its
 * corner cell again.
 */
#include "results/results_view.h"

#include "core/look_view.h"
#include "core/names.h"
#include "core/tab_order_view.h"
#include "results/shading.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kesta {
namespace {

// Twips to pixels at 15 to the pixel (1440 to the inch at 96 dots per inch). Adding 7 before the
// integer division rounds to the nearest pixel: 100 twips give 107 / 15 = 7, and 7 twips give 0.
int px(int twips) {
    return (twips + 7) / 15;
}

// The corner cell holds the name of the set shown.
QString shownCell(const Grid& g, int row, int col) {
    return row == 0 && col == 0 ? displayName(g.cell(row, col)) : g.cell(row, col);
}

// Anything but Right and Centre falls to the left; all three are centred vertically.
Qt::Alignment qtAlign(Grid::Align a) {
    switch (a) {
    case Grid::Align::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case Grid::Align::Centre:
        return Qt::AlignCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The order must follow PanelBox, because PanelView uses one index for the caption, the box's name
// and its value.
const char* const kCaptions[kPanelBoxes] = {
    "No.Buildings ('000):",     "No. Bldings Surveyed:",          "No. Workers ('000):",
    "Total Floorspace (MSqFt)", "Floorspace Per Bld ('000 SqFt)", "Floorspace Per Worker (SqFt)"};

// Paints the fixed heading row and column as raised heading cells, with wrapped text.
class HeadingDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Value cells go to the standard delegate, which honours the shade set by syncShading()
        // and the selection. The heading cells are drawn wholly below and show neither.
        if (index.row() != 0 && index.column() != 0) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const QRect r = option.rect;
        const QPalette& pal = option.palette;
        // The view uses one painter for all its cells, so pen and font are put back at the end or
        // they would carry over into the next cell.
        p->save();
        p->fillRect(r, pal.color(QPalette::Button));
        p->setPen(pal.color(QPalette::Light));
        p->drawLine(r.topLeft(), r.topRight());
        p->drawLine(r.topLeft(), r.bottomLeft());
        // The darker lines at the bottom and right, against the light ones at the top and left,
        // make the cell look raised. Drawn second, they take the corners that both share.
        p->setPen(pal.color(QPalette::Mid));
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->drawLine(r.topRight(), r.bottomRight());
        p->setPen(pal.color(QPalette::ButtonText));
        // Keeps the text clear of the border lines; the font is then chosen for this room, not for
        // the full cell.
        const QRect room = r.adjusted(2, 1, -2, -1);
        const QString text = index.data(Qt::DisplayRole).toString();
        p->setFont(headingFont(option.font, text, room.size()));
        // This is the alignment that syncLayout() stored in the item.
        const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        p->drawText(room, int(align) | Qt::TextWordWrap, text);
        p->restore();
    }
};

} // namespace

// The numbers of rows and columns are taken from the state once, here, and are not adjusted later.
// The later slots look up items by the state's row and column without a null test, so the state's
// grid has to keep its dimensions for as long as this view lives.
GridView::GridView(Context& ctx, int id, QWidget* parent)
    : QTableWidget(ctx.st.grid(id).rows(), ctx.st.grid(id).cols(), parent), m_ctx(ctx), m_id(id) {
    setObjectName(QStringLiteral("grid1(%1)").arg(id));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // The prescribed row heights are below the headers' own minimum for this font.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    // Fixed keeps the user from dragging the sections; widths and heights set from code still
    // apply.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wider than its columns, the grid widens them; taller, its rows keep their height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    // The arrow keys move between cells; Tab goes on to the next control, rather than round
    // the grid's cells for ever.
    setTabKeyNavigation(false);
    setWordWrap(true);
    setTextElideMode(Qt::ElideNone);
    setFont(gridFont());
    // The view does not take ownership of a delegate, so the grid is made its parent.
    setItemDelegate(new HeadingDelegate(this));
    const Grid& g = ctx.st.grid(id);
    for (int r = 0; r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c) {
            auto* item = new QTableWidgetItem(shownCell(g, r, c));
            // Heading cells are enabled but not selectable: their text is not greyed, and a click
            // does not select them.
            if (r == 0 || c == 0)
                item->setFlags(Qt::ItemIsEnabled);
            setItem(r, c, item);
        }
    // Needs every item in place, since it sets the alignment of each one.
    syncLayout();
    connect(&ctx.st, &MainState::cellChanged, this, [this](int grid, int r, int c) {
        // The state signals for all grids alike, so the slots for cells, layout and selection pick
        // out their own number. The reliability signal has no number, because one result covers
        // all the grids.
        if (grid == m_id)
            syncCell(r, c);
    });
    connect(&ctx.st, &MainState::gridLayoutChanged, this, [this](int grid) {
        if (grid == m_id)
            syncLayout();
    });
    connect(&ctx.st, &MainState::gridSelectionChanged, this, [this](int grid) {
        if (grid == m_id)
            syncSelection();
    });
    connect(&ctx.st, &MainState::reliabilityChanged, this, &GridView::syncShading);
    connect(this, &QTableWidget::itemSelectionChanged, this, [this] {
        // Set while syncSelection() is changing the widget, so that what came from the state is
        // not written back to it.
        if (m_syncing)
            return;
        const auto ranges = selectedRanges();
        // A cleared selection is not passed on; the state keeps the last range.
        if (ranges.isEmpty())
            return;
        const QTableWidgetSelectionRange& s = ranges.first();
        // Raised around the call because the state may answer with gridSelectionChanged, and
        // syncSelection() would then clear and rebuild the selection the user is still dragging.
        m_syncing = true;
        unguarded(m_ctx, [&] {
            m_ctx.st.grid(m_id).setSelection(
                {s.topRow(), s.leftColumn(), s.bottomRow(), s.rightColumn()});
        });
        m_syncing = false;
    });
}

void GridView::fitColumns() {
    // The prescribed widths, each widened in proportion to fill the grid; the last column
    // takes what rounding leaves.
    const Grid& g = m_ctx.st.grid(m_id);
    int prescribed = 0;
    for (int c = 0; c < g.cols(); ++c)
        prescribed += px(g.colWidth(c));
    // Without prescribed widths there is no proportion to keep, and the division below would be by
    // zero.
    if (prescribed <= 0)
        return;
    // A viewport narrower than the prescribed sum does not shrink the columns.
    const int room = std::max(prescribed, viewport()->width());
    int used = 0;
    for (int c = 0; c < g.cols(); ++c) {
        // Prescribed widths of 100, 50 and 50 pixels in a viewport of 301 become 150 and 75, both
        // rounded down, and the last column gets 301 - 225 = 76, so no gap is left at the right
        // edge.
        const int w = c + 1 < g.cols() ? px(g.colWidth(c)) * room / prescribed : room - used;
        if (columnWidth(c) != w)
            setColumnWidth(c, w);
        used += w;
    }
}

// The columns are fitted before the signal goes out, so whoever places something over a cell finds
// its final rectangle.
void GridView::resizeEvent(QResizeEvent* e) {
    QTableWidget::resizeEvent(e);
    fitColumns();
    emit layoutSynced();
}

void GridView::syncLayout() {
    const Grid& g = m_ctx.st.grid(m_id);
    fitColumns();
    for (int c = 0; c < g.cols(); ++c) {
        // Row 0 follows the heading alignment of its column, the corner cell included; the rows
        // below follow the column's own alignment.
        for (int r = 0; r < g.rows(); ++r)
            item(r, c)->setTextAlignment(r == 0 ? qtAlign(g.headingAlignment(c))
                                                : qtAlign(g.alignment(c)));
    }
    for (int r = 0; r < g.rows(); ++r)
        if (g.rowHeight(r) > 0)
            setRowHeight(r, px(g.rowHeight(r)));
    // sizeHint() is worked out from the state's sizes, so the surrounding layout has to be told to
    // ask for it again.
    updateGeometry();
    emit layoutSynced();
}

void GridView::syncCell(int row, int col) {
    item(row, col)->setText(shownCell(m_ctx.st.grid(m_id), row, col));
}

// Goes over all value cells each time, with or without a result: when the result is gone, the old
// shades are removed and the tips give the reason instead of a figure.
void GridView::syncShading() {
    const Reliability* r = m_ctx.st.reliability();
    for (int row = 1; row < rowCount(); ++row)
        for (int col = 1; col < columnCount(); ++col) {
            QTableWidgetItem* it = item(row, col);
            const Figure* f = r ? cellFigure(*r, m_id, row, col) : nullptr;
            const QColor shade = f ? shadingColour(f->flag) : QColor();
            // An empty QVariant takes an earlier shade off again and gives the cell back its
            // normal background.
            it->setData(Qt::BackgroundRole, shade.isValid() ? QVariant(QBrush(shade)) : QVariant());
            it->setToolTip(f ? figureTip(*f) : m_ctx.st.reliabilityUnavailable());
        }
}

void GridView::syncSelection() {
    if (m_syncing)
        return;
    const Grid::Range r = m_ctx.st.grid(m_id).selection();
    // Setting the range makes the widget emit itemSelectionChanged; the flag keeps the
    // constructor's handler from sending it to the state.
    m_syncing = true;
    clearSelection();
    setRangeSelected(QTableWidgetSelectionRange(r.row1, r.col1, r.row2, r.col2), true);
    m_syncing = false;
}

QSize GridView::sizeHint() const {
    // The prescribed sizes: the grid is never narrower or shorter than its cells.
    const Grid& g = m_ctx.st.grid(m_id);
    int w = 2 * frameWidth(), h = 2 * frameWidth();
    // A column without a prescribed width counts at its present width, so the hint does not fall
    // short of what is on screen.
    for (int c = 0; c < g.cols(); ++c)
        w += g.colWidth(c) > 0 ? px(g.colWidth(c)) : columnWidth(c);
    for (int r = 0; r < g.rows(); ++r)
        h += g.rowHeight(r) > 0 ? px(g.rowHeight(r)) : rowHeight(r);
    return {w, h};
}

// Lies over a grid cell, so it lets mouse events through to the grid. It starts hidden; GridsView
// shows it according to the state's flag.
TrashPicture::TrashPicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trash"));
    setFixedSize(34, 40);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setToolTip(QStringLiteral("Too few surveyed buildings for reliable estimates"));
    hide();
}

void TrashPicture::paintEvent(QPaintEvent*) {
    // A waste bin with a warning badge: the figures of this set are not to be relied on.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are in units of a 34 by 40 drawing; scaling keeps them valid if the
    // fixed size is changed.
    p.scale(width() / 34.0, height() / 40.0);
    const QColor edge(0x4a, 0x50, 0x58);
    QLinearGradient body(4, 0, 26, 0);
    body.setColorAt(0, QColor(0xb8, 0xbe, 0xc6));
    body.setColorAt(0.45, QColor(0xee, 0xf0, 0xf3));
    body.setColorAt(1, QColor(0x98, 0xa0, 0xaa));
    p.setPen(QPen(edge, 1.2));
    p.setBrush(body);
    QPainterPath bin;
    bin.moveTo(4.5, 10);
    bin.lineTo(25.5, 10);
    bin.lineTo(23.5, 37.5);
    bin.lineTo(6.5, 37.5);
    bin.closeSubpath();
    p.drawPath(bin);
    p.setPen(QPen(edge, 1.0));
    // The three ribs lean inwards with the tapering bin: the one at 10.5 ends at 10.5 + 0.36 =
    // 10.86, the one at 19.5 at 19.14, and the middle one stays upright.
    for (double x : {10.5, 15.0, 19.5})
        p.drawLine(QPointF(x, 13.5), QPointF(x + (x - 15.0) * -0.08, 34.5));
    p.setPen(QPen(edge, 1.2));
    p.setBrush(QColor(0xd4, 0xd8, 0xde));
    p.drawRoundedRect(QRectF(2.5, 6.5, 25, 3.5), 1.2, 1.2);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(11.5, 3.5, 7, 3), 1, 1);

    // The badge over the bin's lower right.
    QPainterPath tri;
    tri.moveTo(24, 19.5);
    tri.lineTo(33, 38.5);
    tri.lineTo(15, 38.5);
    tri.closeSubpath();
    p.setPen(QPen(QColor(0x7a, 0x2e, 0x00), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xff, 0xc4, 0x1a));
    p.drawPath(tri);
    // The round cap turns the single point below the stroke into a visible dot, which completes
    // the exclamation mark.
    p.setPen(QPen(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 25.5), QPointF(24, 32));
    p.drawPoint(QPointF(24, 35.5));
}

PanelView::PanelView(Context& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("panel"));
    setFont(windowFont());
    auto* lay = new QGridLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setHorizontalSpacing(6);
    lay->setVerticalSpacing(4);
    for (int i = 0; i < kPanelBoxes; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(panelBoxName(static_cast<PanelBox>(i))));
        edit->setReadOnly(true);
        // Tab passes over these read-only boxes, but a click still puts the focus in one, so that
        // its text can be marked and copied.
        edit->setFocusPolicy(Qt::ClickFocus);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setFixedWidth(88);
        edit->setText(ctx.st.panel(static_cast<PanelBox>(i)));
        auto* label = new QLabel(QLatin1String(kCaptions[i]), this);
        label->setBuddy(edit);
        // Two blocks of three rows: box 4 lands in row 1 with its label in column 3 and its edit
        // in column 4. Column 2 is the gap between the blocks, and column 5 takes the spare width.
        const int col = i < 3 ? 0 : 3;
        lay->addWidget(label, i % 3, col, Qt::AlignRight | Qt::AlignVCenter);
        lay->addWidget(edit, i % 3, col + 1);
        m_boxes[i] = edit;
    }
    lay->setColumnMinimumWidth(2, 12);
    lay->setColumnStretch(5, 1);
    connect(&ctx.st, &MainState::panelChanged, this,
            [this](int b) { m_boxes.at(b)->setText(m_ctx.st.panel(static_cast<PanelBox>(b))); });
    connect(&ctx.st, &MainState::reliabilityChanged, this, &PanelView::syncShading);
}

void PanelView::syncShading() {
    const Reliability* r = m_ctx.st.reliability();
    for (int i = 0; i < kPanelBoxes; ++i) {
        QLineEdit* box = m_boxes[i];
        const Figure* f = r ? panelFigure(*r, static_cast<PanelBox>(i)) : nullptr;
        const QColor shade = f ? shadingColour(f->flag) : QColor();
        QPalette pal = box->palette();
        // The unshaded colour comes from the panel's own palette. The box's palette may still hold
        // the shade of the set before and could not give the plain colour back.
        pal.setColor(QPalette::Base, shade.isValid() ? shade : palette().color(QPalette::Base));
        box->setPalette(pal);
        box->setToolTip(f ? figureTip(*f) : m_ctx.st.reliabilityUnavailable());
    }
}

ShadingLegend::ShadingLegend(Context& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("legend"));
    setFont(windowFont());
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(4);
    addShadingKey(lay, this, 8);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("legendnote"));
    lay->addSpacing(8);
    lay->addWidget(m_note);
    lay->addStretch(1);
    setToolTip(QStringLiteral("Relative standard error (RSE) of the estimates; rest the pointer "
                              "on a figure for its sampling error"));
    connect(&ctx.st, &MainState::reliabilityChanged, this, &ShadingLegend::sync);
    sync();
}

QString ShadingLegend::text() const {
    QStringList parts;
    // Collects every label below the legend, those made by addShadingKey() included; labels
    // without text add nothing.
    for (const QLabel* l : findChildren<QLabel*>())
        if (!l->text().isEmpty())
            parts << l->text();
    return parts.join(QStringLiteral("  "));
}

void ShadingLegend::sync() {
    const Reliability* r = m_ctx.st.reliability();
    const bool approximate = r && r->design.approximateDesign;
    // With a result based on an approximate design the line says so; otherwise it shows the
    // state's reason for missing figures. The tooltip carries the full design note, which can also
    // mention strata left out.
    m_note->setText(approximate ? QStringLiteral("Approximate: no design columns")
                                : m_ctx.st.reliabilityUnavailable());
    m_note->setToolTip(r ? designNote(r->design) : QString());
}

/// A tab of the grid strip: holds its grid once the grid is made, and is as large as the
/// grid will be meanwhile (the strip is as large as its largest grid).
class GridPage final : public QWidget {
public:
    // The page asks its owner at every size query, so its answer changes from the predicted size
    // to that of its layout as soon as makeGrid() has filled the slot.
    GridPage(const GridsView& owner, int id) : m_owner(owner), m_id(id) {
        setObjectName(QStringLiteral("Tab2page%1").arg(id));
        auto* lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
    }
    QSize sizeHint() const override {
        return m_owner.made(m_id) ? QWidget::sizeHint() : m_owner.gridHint(m_id);
    }
    QSize minimumSizeHint() const override {
        return m_owner.made(m_id) ? QWidget::minimumSizeHint() : m_owner.gridHint(m_id);
    }

private:
    const GridsView& m_owner;
    int m_id;
};

GridsView::GridsView(Context& ctx, QWidget* parent) : QTabWidget(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("Tab2"));
    setFont(windowFont());
    // A grid is made when its tab is first shown or the grid asked for; the front one at once,
    // before it joins the strip.
    const int front = ctx.st.tab2Front();
    for (int i = 0; i < 3; ++i) {
        m_pages[i] = new GridPage(*this, i);
        // At this point the page has no parent and is not visible, so makeGrid() skips both the
        // tab order and the hiding and showing again.
        if (i == front)
            makeGrid(i);
        addTab(m_pages[i], ctx.st.tab2Caption(i));
    }
    setCurrentIndex(front);
    m_trash = new TrashPicture(this);
    m_trash->setVisible(ctx.st.trashVisible());
    // Connected only after the tabs are in: adding the first tab makes it current, which would
    // otherwise make grid 0 and write it to the state as the front tab.
    connect(this, &QTabWidget::currentChanged, this, [this](int i) {
        // The index is -1 when the strip has no current tab.
        if (i >= 0)
            makeGrid(i);
        placeTrash();
        // The comparison here and the one in the tabFrontChanged slot end the round trip between
        // strip and state after one step.
        if (i >= 0 && i != m_ctx.st.tab2Front())
            m_ctx.st.setTab2Front(i);
    });
    connect(&ctx.st, &MainState::tabFrontChanged, this, [this](int strip) {
        if (strip == 2 && currentIndex() != m_ctx.st.tab2Front())
            setCurrentIndex(m_ctx.st.tab2Front());
    });
    connect(&ctx.st, &MainState::flagsChanged, this, [this] {
        m_trash->setVisible(m_ctx.st.trashVisible());
        placeTrash();
    });
    // A grid not made yet that is given other sizes makes its tab that size.
    connect(&ctx.st, &MainState::gridLayoutChanged, this, [this](int g) {
        if (g >= 0 && g < 3 && !m_grids[g])
            m_pages[g]->updateGeometry();
    });
    connect(&ctx.st, &MainState::gridSelectionChanged, this, [this](int g) {
        // A grid already made hears this signal itself; for the others the event is only noted,
        // and makeGrid() reads the selection from the state later.
        if (g >= 0 && g < 3 && !m_grids[g])
            m_selectionDue[g] = true;
    });
}

bool GridsView::made(int i) const {
    return m_grids.at(i) != nullptr;
}

QSize GridsView::gridHint(int i) const {
    // What the grid's own hint will be: its prescribed sizes inside the frame the grids have.
    const Grid& g = m_ctx.st.grid(i);
    // Assumed until some grid exists; from then on the frame width is read from one already made.
    int frame = 1;
    for (GridView* v : m_grids)
        if (v)
            frame = v->frameWidth();
    int w = 2 * frame, h = 2 * frame;
    for (int c = 0; c < g.cols(); ++c)
        w += px(g.colWidth(c));
    for (int r = 0; r < g.rows(); ++r)
        h += px(g.rowHeight(r));
    return {w, h};
}

GridView* GridsView::grid(int i) {
    // An index out of range makes nothing here, and at() then throws std::out_of_range.
    makeGrid(i);
    return m_grids.at(i);
}

void GridsView::makeGrid(int i) {
    // Each grid is made once at most; further calls return here, so callers need not check first.
    if (i < 0 || i >= 3 || m_grids[i])
        return;
    QWidget* page = m_pages[i];
    // A grid added to a tab on screen would show one event later: the tab shows again with it.
    const bool shown = page->isVisible();
    if (shown)
        page->hide();
    auto* g = new GridView(m_ctx, i, page);
    page->layout()->addWidget(g);
    // From here on made() is true and the page reports the size of its own layout.
    m_grids[i] = g;
    connect(g, &GridView::layoutSynced, this, &GridsView::placeTrash);
    // The new grid has missed every reliabilityChanged sent before it existed, so it takes the
    // present result now.
    g->syncShading();
    if (m_selectionDue[i]) // the selection was set while the grid was not made
        g->syncSelection();
    // A page not yet in the strip has no tab order to join. Otherwise the grid goes behind the
    // nearest grid made to its left: with only grid 0 made, grid 2 skips the empty slot 1 and
    // follows 0. If there is none, `earlier` stays null.
    if (page->parentWidget()) {
        GridView* earlier = nullptr;
        for (int k = i - 1; k >= 0 && !earlier; --k)
            earlier = m_grids[k];
        placeInTabOrder(this, earlier, {g});
    }
    if (shown)
        page->show();
    // Sent last, when the grid is filled, shaded and in its page, so listeners can use it at once.
    emit gridMade(i);
}

void GridsView::resizeEvent(QResizeEvent* e) {
    QTabWidget::resizeEvent(e);
    // After the base class, which lays out the pages; before that the corner cell's position would
    // be out of date.
    placeTrash();
}

void GridsView::showEvent(QShowEvent* e) {
    QTabWidget::showEvent(e);
    placeTrash();
}

void GridsView::placeTrash() {
    // Over the grid, at the right end of its top-left cell, beside the name of the set.
    const int front = currentIndex();
    GridView* g = front >= 0 && front < 3 ? m_grids[front] : nullptr;
    // Grids can report a layout while the constructor has not yet made the picture, and the front
    // tab may not have its grid yet.
    if (!g || !m_trash)
        return;
    const QRect cell = g->visualItemRect(g->item(0, 0));
    // The cell's rectangle is in viewport coordinates, but the picture is a child of the strip,
    // hence the mapping.
    const QPoint topLeft = g->viewport()->mapTo(this, cell.topLeft());
    // For a cell at x = 5, 120 wide and 50 high, the picture of 34 by 40 goes to x = 5 + 120 - 34
    // - 3 = 88 and 5 pixels below the cell's top.
    m_trash->move(topLeft.x() + cell.width() - m_trash->width() - 3,
                  topLeft.y() + (cell.height() - m_trash->height()) / 2);
    // The pages are siblings below the same strip, so the picture has to be brought to the front
    // again.
    m_trash->raise();
}

} // namespace kesta
