#pragma once
// The chart of a two-way table: a group of bars per row of the table, a bar per column, each
// with its 95% interval as a whisker, in a window of its own (`tablechart`) that follows the
// table window's table.

#include "core/context.h"
#include "tables/tables.h"

#include <QWidget>

class QChart;
class QChartView;
class QGraphicsPathItem;
class QHorizontalBarSeries;
class QLabel;

namespace kesta {

class TableChartWindow final : public QWidget {
    Q_OBJECT
public:
    TableChartWindow(Context& ctx, QWidget* parent);

    /// Draws `chart`; `caption` names the set under the chart and in a saved image (or says why
    /// there is no chart).
    void setChart(TableChart chart, const QString& caption);
    const TableChart& chart() const { return m_data; }
    QString caption() const { return m_caption; }
    QChartView* view() const { return m_view; }
    /// The colour number of series (column) `s`.
    static int seriesColour(int s);
    /// Where bar (series `s`, group `g`) stands along the group axis, counted from the bottom:
    /// the group's place plus the bar's offset within it, as the bars and whiskers are drawn.
    double barCentre(int s, int g) const;
    /// "Save Image...": the chart, captioned with its set, into a file the user chooses.
    void save();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void placeWhiskers();

    Context& m_ctx;
    TableChart m_data;
    QString m_caption;
    QChartView* m_view = nullptr;
    QChart* m_plot = nullptr;
    QHorizontalBarSeries* m_series = nullptr;
    QGraphicsPathItem* m_whiskers = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace kesta
