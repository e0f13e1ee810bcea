#include "graphs/graphs_view.h"

#include "graphs/chart_view.h"
#include "graphs/selector.h"
#include "graphs/zoom.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kesta {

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
    lay->addWidget(m_chartArea, 1);
    const ChartId ids[3] = {ChartId::Graph1, ChartId::Graph2, ChartId::timegraph};
    for (ChartId id : ids) {
        auto* v = new ChartView(ctx.st.chart(id), m_chartArea);
        m_charts[static_cast<int>(id)] = v;
        connect(v, &ChartView::doubleClicked, this,
                [this] { unguarded(m_ctx, [&] { toggleZoom(m_ctx); }); });
        connect(&ctx.st.chart(id), &ChartModel::geometryChanged, this, &GraphsView::placeCharts);
    }
    connect(&ctx.st, &MainState::comboChanged, this, &GraphsView::syncCombo);
    placeCharts();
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

void GraphsView::placeCharts() {
    for (ChartView* v : m_charts) {
        const ChartModel& m = v->model();
        v->setGeometry(m_chartArea->rect());
        v->setVisible(m.visible());
    }
}

} // namespace kesta
