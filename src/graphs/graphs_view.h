#pragma once
// The graph selector's three lists above the chart area, and the three stacked charts.

#include "core/chart.h"
#include "core/context.h"

#include <QWidget>
#include <array>

class QComboBox;

namespace kesta {

class ChartView;

class GraphsView final : public QWidget {
    Q_OBJECT
public:
    GraphsView(Context& ctx, QWidget* parent);
    QComboBox* combo(int n) const { return m_combos.at(n); }
    /// The view of a chart, made now if it was not yet: a chart is made when it is first
    /// drawn, shown or asked for.
    ChartView* chart(ChartId c);
    bool made(ChartId c) const { return m_charts.at(static_cast<int>(c)) != nullptr; }
    /// The charts' layouts asked for and not yet run run now.
    void settle() const;
    /// The area an enlarged chart covers (in the main window's coordinates).
    void setZoomArea(QWidget* area);
    /// A widget of the zoom area that an enlarged chart covers whole: what of it stands above
    /// the chart's top edge is hidden too, so that no piece of it cut by the chart shows.
    void setZoomCovered(QWidget* w);
    /// What hides that piece: shown only while an enlarged chart cuts the widget.
    QWidget* zoomCover() const { return m_cover; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QRect chartRect(const ChartModel& m, QWidget*& parent) const;
    void syncCombo(int n);
    void placeCharts();
    ChartView* make(int i);
    Context& m_ctx;
    std::array<QComboBox*, 3> m_combos{};
    std::array<ChartView*, 3> m_charts{};
    QWidget* m_chartArea = nullptr;
    QWidget* m_zoomArea = nullptr;
    QWidget* m_covered = nullptr;
    QWidget* m_cover = nullptr;
    bool m_syncing = false;
};

} // namespace kesta
