#include "results/results_view.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace kesta {
namespace {

int px(int twips) { return (twips + 7) / 15; }

Qt::Alignment qtAlign(Grid::Align a) {
    switch (a) {
    case Grid::Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case Grid::Align::Centre: return Qt::AlignCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

const char* const kCaptions[kPanelBoxes] = {
    "No.Buildings ('000):",     "No. Bldings Surveyed:",          "No. Workers ('000):",
    "Total Floorspace (MSqFt)", "Floorspace Per Bld ('000 SqFt)", "Floorspace Per Worker (SqFt)"};

} // namespace

GridView::GridView(Context& ctx, int id, QWidget* parent)
    : QTableWidget(ctx.st.grid(id).rows(), ctx.st.grid(id).cols(), parent), m_ctx(ctx), m_id(id) {
    setObjectName(QStringLiteral("grid1(%1)").arg(id));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setWordWrap(true);
    setFont(QFont(QStringLiteral("Times New Roman"), 8));
    const Grid& g = ctx.st.grid(id);
    for (int r = 0; r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c) {
            auto* item = new QTableWidgetItem;
            if (r == 0 || c == 0) {
                item->setBackground(QColor(0xe8, 0xe8, 0xe8));
                item->setFlags(Qt::ItemIsEnabled);
            }
            setItem(r, c, item);
        }
    syncLayout();
    connect(&ctx.st, &MainState::cellChanged, this, [this](int grid, int r, int c) {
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
    connect(this, &QTableWidget::itemSelectionChanged, this, [this] {
        if (m_syncing)
            return;
        const auto ranges = selectedRanges();
        if (ranges.isEmpty())
            return;
        const QTableWidgetSelectionRange& s = ranges.first();
        m_syncing = true;
        unguarded(m_ctx, [&] {
            m_ctx.st.grid(m_id).setSelection(
                {s.topRow(), s.leftColumn(), s.bottomRow(), s.rightColumn()});
        });
        m_syncing = false;
    });
}

void GridView::syncLayout() {
    const Grid& g = m_ctx.st.grid(m_id);
    for (int c = 0; c < g.cols(); ++c) {
        if (g.colWidth(c) > 0)
            setColumnWidth(c, px(g.colWidth(c)));
        for (int r = 0; r < g.rows(); ++r)
            item(r, c)->setTextAlignment(r == 0 ? qtAlign(g.headingAlignment(c))
                                                : qtAlign(g.alignment(c)));
    }
    for (int r = 0; r < g.rows(); ++r)
        if (g.rowHeight(r) > 0)
            setRowHeight(r, px(g.rowHeight(r)));
    updateGeometry();
}

void GridView::syncCell(int row, int col) {
    item(row, col)->setText(m_ctx.st.grid(m_id).cell(row, col));
}

void GridView::syncSelection() {
    if (m_syncing)
        return;
    const Grid::Range r = m_ctx.st.grid(m_id).selection();
    m_syncing = true;
    clearSelection();
    setRangeSelected(QTableWidgetSelectionRange(r.row1, r.col1, r.row2, r.col2), true);
    m_syncing = false;
}

QSize GridView::sizeHint() const {
    int w = 2 * frameWidth(), h = 2 * frameWidth();
    for (int c = 0; c < columnCount(); ++c)
        w += columnWidth(c);
    for (int r = 0; r < rowCount(); ++r)
        h += rowHeight(r);
    return {w, h};
}

TrashPicture::TrashPicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trash"));
    setFixedSize(44, 48);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setToolTip(QStringLiteral("Too few surveyed buildings for reliable estimates"));
    hide();
}

void TrashPicture::paintEvent(QPaintEvent*) {
    // A waste bin with a warning mark: the figures of this set are not to be relied on.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor metal(0x70, 0x78, 0x80);
    p.setPen(QPen(metal.darker(140), 1.5));
    p.setBrush(QColor(0xc8, 0xcc, 0xd0));
    QPainterPath bin;
    bin.moveTo(9, 14);
    bin.lineTo(35, 14);
    bin.lineTo(32, 46);
    bin.lineTo(12, 46);
    bin.closeSubpath();
    p.drawPath(bin);
    p.drawRoundedRect(QRectF(6, 9, 32, 5), 1.5, 1.5);
    p.drawRect(QRectF(18, 5, 8, 4));
    for (int x : {16, 22, 28})
        p.drawLine(QPointF(x, 18), QPointF(x - (x - 22) * 0.15, 42));
    QPainterPath tri;
    tri.moveTo(22, 20);
    tri.lineTo(34, 40);
    tri.lineTo(10, 40);
    tri.closeSubpath();
    p.setPen(QPen(QColor(0x80, 0x20, 0x00), 1.2));
    p.setBrush(QColor(0xff, 0xc8, 0x00));
    p.drawPath(tri);
    p.setPen(QPen(Qt::black, 2.2));
    p.drawLine(QPointF(22, 26), QPointF(22, 33));
    p.drawPoint(QPointF(22, 37));
}

PanelView::PanelView(Context& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("panel"));
    auto* lay = new QGridLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setHorizontalSpacing(6);
    lay->setVerticalSpacing(4);
    for (int i = 0; i < kPanelBoxes; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(panelBoxName(static_cast<PanelBox>(i))));
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setFixedWidth(96);
        edit->setText(ctx.st.panel(static_cast<PanelBox>(i)));
        auto* label = new QLabel(QLatin1String(kCaptions[i]), this);
        label->setBuddy(edit);
        const int col = i < 3 ? 0 : 2;
        lay->addWidget(label, i % 3, col, Qt::AlignRight);
        lay->addWidget(edit, i % 3, col + 1);
        m_boxes[i] = edit;
    }
    lay->setColumnMinimumWidth(1, 96);
    lay->setColumnStretch(4, 1);
    connect(&ctx.st, &MainState::panelChanged, this,
            [this](int b) { m_boxes.at(b)->setText(m_ctx.st.panel(static_cast<PanelBox>(b))); });
}

GridsView::GridsView(Context& ctx, QWidget* parent) : QTabWidget(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("Tab2"));
    for (int i = 0; i < 3; ++i) {
        m_grids[i] = new GridView(ctx, i, this);
        addTab(m_grids[i], ctx.st.tab2Caption(i));
    }
    setCurrentIndex(ctx.st.tab2Front());
    m_trash = new TrashPicture(this);
    connect(this, &QTabWidget::currentChanged, this, [this](int i) {
        if (i >= 0 && i != m_ctx.st.tab2Front())
            m_ctx.st.setTab2Front(i);
    });
    connect(&ctx.st, &MainState::tabFrontChanged, this, [this](int strip) {
        if (strip == 2 && currentIndex() != m_ctx.st.tab2Front())
            setCurrentIndex(m_ctx.st.tab2Front());
    });
    connect(&ctx.st, &MainState::flagsChanged, this, [this] {
        m_trash->setVisible(m_ctx.st.trashVisible());
        m_trash->raise();
    });
}

void GridsView::resizeEvent(QResizeEvent* e) {
    QTabWidget::resizeEvent(e);
    placeTrash();
}

void GridsView::placeTrash() {
    m_trash->move(width() - m_trash->width() - 6, 0);
    m_trash->raise();
}

} // namespace kesta
