#include "graphs/graphs_view.h"

#include "graphs/chart_view.h"
#include "graphs/selector.h"
#include "graphs/zoom.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kesta {

namespace {
// The chart settings are twips of a window about 12000 twips wide; a chart of the normal
// width fills the chart area, any other size is laid over the zoom area in proportion.
constexpr int kNormalWidth = 5895, kNormalHeight = 4080, kWindowWidth = 12000;
} // namespace

GraphsView::GraphsView(Context& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("graphs"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(4);
    auto* row = new QHBoxLayout;
    for (int n = 0; n < 3; ++n) {
        auto* c = new QComboBox(this);
        c->setObjectName(QStringLiteral("Combo%1").arg(n + 1));
        c->setEditable(false);
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        m_combos[n] = c;
        row->addWidget(c);
        connect(c, &QComboBox::activated, this, [this, n](int i) {
            if (!m_syncing)
                unguarded(m_ctx, [&] { selectCombo(m_ctx, n, i); });
        });
        syncCombo(n);
    }
    row->addStretch();
    lay->addLayout(row);
    m_chartArea = new QWidget(this);
    m_chartArea->setObjectName(QStringLiteral("chartArea"));
    m_chartArea->setMinimumSize(393, 272);
    lay->addWidget(m_chartArea, 1);
    // A chart not yet drawn, shown or asked for is not made: the window opens showing one.
    const ChartId ids[3] = {ChartId::Graph1, ChartId::Graph2, ChartId::timegraph};
    for (ChartId id : ids) {
        ChartModel& m = ctx.st.chart(id);
        connect(&m, &ChartModel::geometryChanged, this, &GraphsView::placeCharts);
        // A chart's view is made at the latest at its model's first draw request, and drawn
        // with it: it never shows settings that were not drawn yet.
        connect(&m, &ChartModel::drawn, this, [this, id] {
            if (!made(id))
                chart(id)->redraw();
        });
    }
    connect(&ctx.st, &MainState::comboChanged, this, &GraphsView::syncCombo);
    placeCharts();
}

ChartView* GraphsView::chart(ChartId c) {
    const int i = static_cast<int>(c);
    if (!m_charts[i]) {
        make(i);
        placeCharts();
    }
    return m_charts[i];
}

ChartView* GraphsView::make(int i) {
    auto* v = new ChartView(m_ctx.st.chart(static_cast<ChartId>(i)), m_chartArea);
    m_charts[i] = v;
    connect(v, &ChartView::doubleClicked, this,
            [this] { unguarded(m_ctx, [&] { toggleZoom(m_ctx); }); });
    // Where it would stand had the three been made with the view, in creation order: under
    // the first later chart in the same area, and after the earlier ones (or the lists) in
    // Tab order.
    for (int j = i + 1; j < 3; ++j)
        if (m_charts[j] && m_charts[j]->parentWidget() == m_chartArea) {
            v->stackUnder(m_charts[j]);
            break;
        }
    QWidget* after = m_combos[2];
    for (int j = i - 1; j >= 0; --j)
        if (m_charts[j]) {
            after = m_charts[j]->focusable();
            break;
        }
    QWidget::setTabOrder(after, v->focusable());
    return v;
}

void GraphsView::setZoomArea(QWidget* area) {
    m_zoomArea = area;
    if (m_zoomArea)
        m_zoomArea->installEventFilter(this);
    delete m_cover;
    m_cover = nullptr;
    if (m_zoomArea) {
        m_cover = new QWidget(m_zoomArea);
        m_cover->setObjectName(QStringLiteral("zoomcover"));
        m_cover->setAutoFillBackground(true);
        m_cover->hide();
    }
    placeCharts();
}

void GraphsView::setZoomCovered(QWidget* w) {
    m_covered = w;
    if (m_covered)
        m_covered->installEventFilter(this);
    placeCharts();
}

bool GraphsView::eventFilter(QObject* watched, QEvent* e) {
    const bool geometry = e->type() == QEvent::Resize || e->type() == QEvent::Move;
    if ((watched == m_zoomArea && e->type() == QEvent::Resize) ||
        (watched == m_covered && geometry))
        placeCharts();
    return QWidget::eventFilter(watched, e);
}

void GraphsView::syncCombo(int n) {
    const Combo& c = m_ctx.st.combo(n);
    QComboBox* box = m_combos[n];
    m_syncing = true;
    QStringList now;
    for (int i = 0; i < box->count(); ++i)
        now << box->itemText(i);
    if (now != c.entries) {
        box->clear();
        box->addItems(c.entries);
    }
    box->setCurrentIndex(c.selected);
    box->setVisible(c.visible);
    m_syncing = false;
}

void GraphsView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeCharts();
}

QRect GraphsView::chartRect(const ChartModel& m, QWidget*& parent) const {
    const QRect normal = m_chartArea->rect();
    if ((m.width() == kNormalWidth && m.height() == kNormalHeight) || !m_zoomArea) {
        parent = m_chartArea;
        return normal;
    }
    parent = m_zoomArea;
    const QRect zone = m_zoomArea->rect().adjusted(2, 0, -2, -2);
    const QPoint top = m_chartArea->mapTo(m_zoomArea, QPoint(0, 0));
    const double sx = double(zone.width()) / kWindowWidth;
    const int x = zone.left() + int(std::max(0, m.left()) * sx);
    const int w = std::min(int(m.width() * sx), zone.right() - x + 1);
    const int h = std::min(int(double(normal.height()) * m.height() / kNormalHeight),
                           zone.bottom() - top.y() + 1);
    return QRect(x, top.y(), std::max(w, 50), std::max(h, 50));
}

void GraphsView::placeCharts() {
    for (int i = 0; i < 3; ++i)
        if (!m_charts[i] && m_ctx.st.chart(static_cast<ChartId>(i)).visible())
            make(i);
    QRect cover;
    for (ChartView* v : m_charts) {
        if (!v)
            continue;
        const ChartModel& m = v->model();
        QWidget* parent = nullptr;
        const QRect r = chartRect(m, parent);
        if (v->parentWidget() != parent)
            v->setParent(parent);
        v->setGeometry(r);
        v->setVisible(m.visible());
        if (parent != m_zoomArea)
            continue;
        if (m.visible() && m_covered && m_covered->isVisibleTo(m_zoomArea)) {
            // The piece of the covered widget between its top and the chart's.
            const QRect w(m_covered->mapTo(m_zoomArea, QPoint(0, 0)), m_covered->size());
            if (w.top() < r.top() && w.bottom() >= r.top() && w.left() <= r.right() &&
                w.right() >= r.left())
                cover = QRect(QPoint(std::max(w.left(), r.left()), w.top()),
                              QPoint(std::min(w.right(), r.right()), r.top() - 1));
        }
        v->raise();
    }
    if (m_cover) {
        m_cover->setGeometry(cover);
        m_cover->setVisible(cover.isValid());
        if (cover.isValid()) {
            m_cover->raise();
            for (ChartView* v : m_charts)
                if (v && v->parentWidget() == m_zoomArea)
                    v->raise();
        }
    }
}

void GraphsView::settle() const {
    for (ChartView* v : m_charts)
        if (v)
            v->settle();
}

} // namespace kesta
