#include "criteria/criteria_view.h"

#include "core/facts.h"
#include "core/tab_order_view.h"
#include "criteria/rules.h"
#include "criteria/tips.h"
#include "criteria/zonemap.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

namespace kesta {

namespace {
constexpr int kColumnGap = 18, kWidestGap = 120; // pixels between columns of boxes
} // namespace

CriteriaBox::CriteriaBox(Context& ctx, G group, int index, QWidget* parent)
    : QCheckBox(caption(group, index), parent), m_ctx(ctx), m_group(group), m_index(index) {
    setObjectName(QStringLiteral("%1(%2)").arg(groupDef(group).qname()).arg(index));
    setChecked(ctx.st.boxes.ticked(group, index));
    connect(this, &QCheckBox::toggled, this, [this](bool on) {
        unguarded(m_ctx, [&] { m_ctx.st.boxes.set(m_group, m_index, on ? 1 : 0); });
    });
    connect(this, &QCheckBox::clicked, this, [this] {
        if (m_fromMouse)
            return;
        unguarded(m_ctx, [&] { boxToggledByKey(m_ctx, m_group, m_index); });
    });
}

void CriteriaBox::mousePressEvent(QMouseEvent* e) {
    const Qt::MouseButton b = e->button();
    const Qt::KeyboardModifiers m = e->modifiers();
    if (b == Qt::LeftButton)
        QCheckBox::mousePressEvent(e);
    else
        e->accept();
    unguarded(m_ctx, [&] { boxPressed(m_ctx, m_group, m_index, b, m); });
}

void CriteriaBox::mouseReleaseEvent(QMouseEvent* e) {
    const Qt::MouseButton b = e->button();
    const Qt::KeyboardModifiers m = e->modifiers();
    m_fromMouse = true;
    if (b == Qt::LeftButton)
        QCheckBox::mouseReleaseEvent(e);
    else
        e->accept();
    m_fromMouse = false;
    unguarded(m_ctx, [&] { boxReleased(m_ctx, m_group, m_index, b, m); });
}

void CriteriaBox::focusInEvent(QFocusEvent* e) {
    QCheckBox::focusInEvent(e);
    // A button that takes the focus leaves the other boxes of its group to the arrow keys
    // alone, as in a group of radio buttons; every box stays a stop of the Tab order.
    if (QButtonGroup* g = QAbstractButton::group())
        for (QAbstractButton* b : g->buttons())
            if (b->focusPolicy() != Qt::StrongFocus)
                b->setFocusPolicy(Qt::StrongFocus);
    // Tab does this itself; the arrow keys move the focus without scrolling.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(this, 4, 4);
            break;
        }
}

namespace {

// The fewest rows of boxes a page shows before it scrolls.
constexpr int kLeastRows = 3;

/// The area a page of boxes stands in: as large as the page would like, smaller on a small
/// screen, where the boxes scroll. It takes no Tab stop of its own.
class PageArea final : public QScrollArea {
public:
    explicit PageArea(QWidget* page) {
        setObjectName(page->objectName() + QStringLiteral("area"));
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The tab page's own background shows through.
        viewport()->setAutoFillBackground(false);
        setWidget(page);
        page->setAutoFillBackground(false);
    }
    QSize sizeHint() const override { return widget()->sizeHint(); }
    QSize minimumSizeHint() const override {
        // As wide as the page needs, so that only its height scrolls; a few rows high.
        const QCheckBox* box = widget()->findChild<QCheckBox*>();
        const int row = (box ? box->sizeHint().height() : fontMetrics().height() + 6) + 1;
        const int least = kLeastRows * row + 10;
        return {widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width(),
                std::min(least, widget()->sizeHint().height())};
    }
};

/// The picture button that opens the map: a small drawn map of regions.
class MapButton final : public QPushButton {
public:
    explicit MapButton(QWidget* parent) : QPushButton(parent) {
        setObjectName(QStringLiteral("Picture2"));
        setToolTip(QStringLiteral("Pick regions and climate zones on a map"));
        setFixedSize(150, 96);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPushButton::paintEvent(e);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect().adjusted(10, 10, -10, -24);
        const QColor fills[4] = {QColor(0x9c, 0xc3, 0xe6), QColor(0xf4, 0xd0, 0x8a),
                                 QColor(0xb5, 0xd9, 0xa0), QColor(0xe8, 0xa8, 0xa0)};
        // West, Midwest, Northeast, South as four blocks of a stylised map.
        const QRectF west(r.left(), r.top(), r.width() * 0.38, r.height());
        const QRectF mid(west.right(), r.top(), r.width() * 0.34, r.height() * 0.5);
        const QRectF ne(mid.right(), r.top(), r.right() - mid.right(), r.height() * 0.5);
        const QRectF south(west.right(), mid.bottom(), r.right() - west.right(), r.height() * 0.5);
        p.setPen(QPen(Qt::darkGray, 1));
        p.setBrush(fills[0]);
        p.drawRect(west);
        p.setBrush(fills[1]);
        p.drawRect(mid);
        p.setBrush(fills[2]);
        p.drawRect(ne);
        p.setBrush(fills[3]);
        p.drawRect(south);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, height() - 22, width(), 18), Qt::AlignCenter,
                   QStringLiteral("Map..."));
    }
};

void addGroup(QBoxLayout* lay, Context& ctx, G g, std::map<std::pair<int, int>, CriteriaBox*>& out,
              QWidget* parent, int from = -1, int to = -1) {
    const GroupDef& d = groupDef(g);
    if (from < 0) {
        from = d.first;
        to = d.last;
    }
    for (int i = from; i <= to; ++i) {
        auto* b = new CriteriaBox(ctx, g, i, parent);
        out[{gi(g), i}] = b;
        lay->addWidget(b);
    }
}

// The headings the catalogue places on tab `tab`, in its order.
QStringList headingsOf(int tab) {
    QStringList out;
    for (const TabHeading& h : tabHeadings())
        if (h.tab == tab)
            out << QString::fromUtf16(h.text);
    return out;
}

QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    return l;
}

// Columns under headings: a heading names the columns up to the next one, and the boxes of
// every column start on the same line whatever the heading's font.
struct Headed {
    QGridLayout* grid = nullptr;
    int col = 0;
    Headed(QHBoxLayout* row) : grid(new QGridLayout) {
        grid->setHorizontalSpacing(kColumnGap);
        grid->setVerticalSpacing(1);
        row->addLayout(grid);
    }
    void add(const QString& title, Context& ctx, G g,
             std::map<std::pair<int, int>, CriteriaBox*>& out, QWidget* parent, int from, int to) {
        if (!title.isEmpty())
            grid->addWidget(heading(title, parent), 0, col);
        for (int i = from; i <= to; ++i) {
            auto* b = new CriteriaBox(ctx, g, i, parent);
            out[{gi(g), i}] = b;
            grid->addWidget(b, 1 + i - from, col);
        }
        ++col;
    }
};

QVBoxLayout* column(QHBoxLayout* row) {
    auto* c = new QVBoxLayout;
    c->setSpacing(1);
    row->addLayout(c);
    return c;
}

} // namespace

CriteriaView::CriteriaView(Context& ctx, QWidget* parent) : QTabWidget(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("tab1"));
    // A page's boxes are made when the page is first shown or asked for: the window opens on
    // one page. The strip is as tall and as wide as its largest page, the lighting page, which
    // is made at once with the front page, before either joins the strip.
    const int front = ctx.st.tab1Front();
    for (int t = 0; t < kCriteriaTabs; ++t) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("tab1page%1").arg(t));
        page->installEventFilter(this);
        m_pages[t] = page;
        if (t == front || t == kLargestPage)
            fillPage(t);
        addTab(new PageArea(page), ctx.st.tabCaption(t));
    }
    setCurrentIndex(front);
    connect(this, &QTabWidget::currentChanged, this, [this](int i) {
        if (i >= 0)
            fillPage(i);
        if (i >= 0 && i != m_ctx.st.tab1Front())
            m_ctx.st.setTab1Front(i);
    });
    connect(&ctx.st, &MainState::tabFrontChanged, this, [this](int strip) {
        if (strip == 1 && currentIndex() != m_ctx.st.tab1Front())
            setCurrentIndex(m_ctx.st.tab1Front());
    });
    connect(&ctx.st, &MainState::tabCaptionChanged, this, [this](int t) {
        // The markers are refreshed after every display: a tab bar given its own
        // caption again lays itself out and repaints the whole strip.
        if (tabText(t) != m_ctx.st.tabCaption(t))
            setTabText(t, m_ctx.st.tabCaption(t));
    });
    connect(&ctx.st, &MainState::boxChanged, this, [this](int g, int i) {
        // A box not made yet takes its state when it is made.
        auto it = m_boxes.find({g, i});
        if (it == m_boxes.end())
            return;
        CriteriaBox* b = it->second;
        const bool on = m_ctx.st.boxes.ticked(static_cast<G>(g), i);
        if (b->isChecked() != on) {
            QSignalBlocker block(b);
            b->setChecked(on);
        }
    });
}

void CriteriaView::fillPage(int tab) {
    if (tab < 0 || tab >= kCriteriaTabs || m_filled[tab])
        return;
    m_filled[tab] = true;
    QWidget* page = m_pages[tab];
    // Boxes added to a page on screen would show one event later: the page shows again with
    // them.
    const bool shown = page->isVisible();
    if (shown)
        page->hide();
    buildPage(tab, page);
    for (CriteriaBox* b : page->findChildren<CriteriaBox*>()) {
        QButtonGroup*& group = m_groups[gi(b->group())];
        if (!group) {
            group = new QButtonGroup(this);
            group->setExclusive(false); // moves the focus; the rules alone tick and untick
        }
        group->addButton(b);
    }
    // The page's widgets in the order they were made; they move to their place in Tab order
    // (a page made before it joins the strip joins it in its place).
    QList<QWidget*> made;
    for (QWidget* w = page->nextInFocusChain(); w != page; w = w->nextInFocusChain())
        if (w->focusPolicy() != Qt::NoFocus && page->isAncestorOf(w))
            made << w;
    if (page->parentWidget()) {
        QWidget* earlier = nullptr;
        for (int t = tab - 1; t >= 0 && !earlier; --t)
            earlier = m_lastFocus[t];
        placeInTabOrder(this, earlier, made);
    }
    m_lastFocus[tab] = made.isEmpty() ? nullptr : made.back();
    for (CriteriaBox* b : page->findChildren<CriteriaBox*>())
        refreshTip(b);
    if (shown) {
        page->show();
        spreadColumns(page); // the page had its size before it had its columns
    }
}

void CriteriaView::fillAll() {
    for (int t = 0; t < kCriteriaTabs; ++t)
        fillPage(t);
}

QWidget* CriteriaView::mapButton() {
    fillPage(kMapPage);
    return m_mapButton;
}

bool CriteriaView::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Resize)
        if (auto* page = qobject_cast<QWidget*>(watched); page && page->parentWidget())
            spreadColumns(page);
    return QTabWidget::eventFilter(watched, e);
}

void CriteriaView::spreadColumns(QWidget* page) {
    // The columns of a page are the items of its row, or the columns of the one grid it holds.
    auto* row = qobject_cast<QHBoxLayout*>(page->layout());
    if (!row)
        return;
    QGridLayout* grid = nullptr;
    int columns = 0;
    for (int i = 0; i < row->count(); ++i)
        if (QLayout* l = row->itemAt(i)->layout()) {
            ++columns;
            grid = qobject_cast<QGridLayout*>(l);
        }
    if (columns == 1 && grid)
        columns = grid->columnCount();
    else
        grid = nullptr;
    if (columns < 2)
        return;
    const int now = grid ? grid->horizontalSpacing() : row->spacing();
    const QMargins m = row->contentsMargins();
    const int natural = row->sizeHint().width() - (columns - 1) * (now - kColumnGap);
    const int spare = page->width() - m.left() - m.right() - natural;
    // Gaps grow with the room, to at most kWidestGap: columns wider apart than that no longer
    // read as one group of choices.
    const int gap = std::clamp(kColumnGap + spare / columns, kColumnGap, kWidestGap);
    if (gap == now)
        return;
    if (grid)
        grid->setHorizontalSpacing(gap);
    else
        row->setSpacing(gap);
}

void CriteriaView::setFacts(const SurveyFacts* facts) {
    if (m_facts)
        disconnect(m_facts, nullptr, this, nullptr);
    m_facts = facts;
    if (m_facts)
        connect(m_facts, &SurveyFacts::changed, this, &CriteriaView::refreshTips);
    refreshTips();
}

void CriteriaView::refreshTips() {
    for (const auto& [key, b] : m_boxes)
        refreshTip(b);
}

void CriteriaView::refreshTip(CriteriaBox* b) const {
    const G g = b->group();
    b->setToolTip(boxTip(g, b->index(), m_facts ? m_facts->boxCount(g, b->index()) : std::nullopt));
}

CriteriaBox* CriteriaView::box(G g, int index) {
    fillPage(groupDef(g).tab);
    auto it = m_boxes.find({gi(g), index});
    return it == m_boxes.end() ? nullptr : it->second;
}

void CriteriaView::buildPage(int tab, QWidget* page) {
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(8, 5, 8, 4);
    row->setSpacing(kColumnGap);
    auto& boxes = m_boxes;
    Context& ctx = m_ctx;
    // No column is longer than six rows, so that the strip, as tall as its tallest page, leaves
    // the grids and charts the room.
    switch (tab) {
    case 0: {
        addGroup(column(row), ctx, G::PBA, boxes, page, 0, 4);
        addGroup(column(row), ctx, G::PBA, boxes, page, 5, 9);
        addGroup(column(row), ctx, G::PBA, boxes, page, 10, 14);
        addGroup(column(row), ctx, G::owner, boxes, page);
        break;
    }
    case 1: {
        Headed h(row);
        const QStringList heads = headingsOf(tab); // size, vintage
        const int sizeSplit = groupDef(G::thesize).first + 4;
        h.add(heads.at(0), ctx, G::thesize, boxes, page, 0, sizeSplit);
        h.add({}, ctx, G::thesize, boxes, page, sizeSplit + 1, groupDef(G::thesize).last);
        h.add(heads.at(1), ctx, G::Theyr, boxes, page, 0, 3);
        h.add({}, ctx, G::Theyr, boxes, page, 4, 7);
        h.add({}, ctx, G::Theyr, boxes, page, 8, 11);
        h.grid->setRowStretch(h.grid->rowCount(), 1);
        break;
    }
    case 2: {
        addGroup(column(row), ctx, G::theRegion, boxes, page);
        addGroup(column(row), ctx, G::zone, boxes, page);
        QVBoxLayout* c = column(row);
        m_mapButton = new MapButton(page);
        connect(static_cast<QPushButton*>(m_mapButton), &QPushButton::clicked, this,
                [this] { unguarded(m_ctx, [&] { openZoneMap(m_ctx); }); });
        c->addWidget(m_mapButton);
        break;
    }
    case 3: {
        Headed h(row);
        const QStringList heads = headingsOf(tab); // heating, cooling
        for (auto [title, g] :
             {std::pair{heads.at(0), G::HeatEquip}, std::pair{heads.at(1), G::ac}}) {
            const GroupDef& d = groupDef(g);
            const int split = (d.first + d.last) / 2;
            h.add(title, ctx, g, boxes, page, d.first, split);
            h.add({}, ctx, g, boxes, page, split + 1, d.last);
        }
        h.grid->setRowStretch(h.grid->rowCount(), 1);
        break;
    }
    case 4: {
        addGroup(column(row), ctx, G::Fuels, boxes, page);
        for (G f : {G::Electricity, G::Gas, G::Oil})
            addGroup(column(row), ctx, f, boxes, page);
        break;
    }
    case 5: {
        const GroupDef& wall = groupDef(G::Material);
        const int wallSplit = wall.first + 3;
        addGroup(column(row), ctx, G::Material, boxes, page, wall.first, wallSplit);
        addGroup(column(row), ctx, G::Material, boxes, page, wallSplit + 1, wall.last);
        const GroupDef& roof = groupDef(G::roof);
        const int roofSplit = (roof.first + roof.last) / 2;
        addGroup(column(row), ctx, G::roof, boxes, page, roof.first, roofSplit);
        addGroup(column(row), ctx, G::roof, boxes, page, roofSplit + 1, roof.last);
        break;
    }
    case 6: {
        auto* outer = new QVBoxLayout;
        row->addLayout(outer);
        auto* top = new QHBoxLayout;
        auto* anyCol = new QVBoxLayout;
        addGroup(anyCol, ctx, G::lighting, boxes, page);
        anyCol->addStretch();
        top->addLayout(anyCol);
        auto* frames = new QVBoxLayout;
        frames->setSpacing(1);
        frames->addWidget(heading(headingsOf(tab).at(0), page));
        auto* fr = new QHBoxLayout;
        for (int k = 0; k < 5; ++k) {
            auto* gb = new QGroupBox(QString::fromUtf16(kBulbFrames[k]), page);
            auto* gl = new QVBoxLayout(gb);
            gl->setSpacing(0);
            gl->setContentsMargins(4, 2, 4, 2);
            addGroup(gl, ctx, G::bulbs, boxes, gb, 1 + 5 * k, 5 + 5 * k);
            fr->addWidget(gb);
        }
        frames->addLayout(fr);
        top->addLayout(frames);
        auto* sp = new QGroupBox(QString::fromUtf16(kSpecialFrame), page);
        auto* sl = new QVBoxLayout(sp);
        sl->setSpacing(0);
        sl->setContentsMargins(4, 2, 4, 2);
        addGroup(sl, ctx, G::special, boxes, sp);
        top->addWidget(sp);
        outer->addLayout(top);
        break;
    }
    case 7: {
        addGroup(column(row), ctx, G::DSM, boxes, page, 0, 5);
        addGroup(column(row), ctx, G::DSM, boxes, page, 6, 11);
        addGroup(column(row), ctx, G::DSM, boxes, page, 12, 16);
        break;
    }
    }
    // Columns sit at the top-left, with gaps between them that widen with the strip (see
    // spreadColumns); spare height stays at the bottom.
    for (int i = 0; i < row->count(); ++i)
        if (auto* l = qobject_cast<QBoxLayout*>(row->itemAt(i)->layout()))
            l->addStretch();
    row->addStretch();
}

} // namespace kesta
