#pragma once
// The view of one chart model on Qt Charts: bars (kind 3), lines (6) or stacked areas (8).

#include "core/chart.h"
#include "core/look_view.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QStringList>
#include <QWidget>
#include <utility>
#include <vector>

class QAreaSeries;
class QBarCategoryAxis;
class QBarSet;
class QChart;
class QChartView;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QStackedBarSeries;
class QValueAxis;

namespace kesta {

/// A value axis for values from `lo` to `hi`.
struct AxisRange {
    double bottom, top;
    int ticks;
};
/// Zero included, a rounded top, a tick at every round step (0, 5000, 10000, 15000 rather than
/// quarters of the top).
AxisRange valueAxisRange(double lo, double hi);
/// The label format of a value axis reaching `top` (its largest magnitude).
QString valueAxisFormat(double top);

class ChartView final : public QWidget {
    Q_OBJECT
public:
    ChartView(ChartModel& model, QWidget* parent);
    ~ChartView() override;
    ChartModel& model() const { return m_model; }
    QChart* chart() const { return m_chart; }
    /// How often the chart was drawn from the model's settings.
    int redraws() const { return m_redraws; }
    /// A layout of the type asked for and not yet run runs now, if the chart can be seen.
    void settle();
    /// Draws the chart from the model's settings, as the model's draw request does.
    void redraw();
    /// The widget of the chart that takes the keyboard focus.
    QWidget* focusable() const;
    /// The tip shown over the bar or point under the pointer; empty when there is none.
    QString currentTip() const { return m_tip; }

signals:
    void doubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    class SizedView;
    struct Shape {
        int kind = -1, points = -1, sets = -1;
        bool operator==(const Shape&) const = default;
    };
    /// What a draw shows: the model's settings and the view's size.
    struct Drawn {
        Shape shape;
        QString title, caption, axisTitle;
        int thick = 0;
        std::vector<int> text, colours;
        QStringList labels, legends;
        std::vector<double> values;
        std::vector<bool> gaps;
        QSize size;
        bool operator==(const Drawn&) const = default;
    };
    Drawn drawnNow() const;
    void rebuild(const Shape& s);
    void clearSeries();
    void update(const Shape& s);
    void applyPens();
    /// Gives the value axis the range the last draw worked out, if it has not had it yet.
    void applyRange();
    /// Fits the type to the chart's size now when the chart can be seen, else when it is shown
    /// or painted.
    void layOut();
    /// The same once control is back in the event loop, however often it is asked for.
    void layOutSoon();
    void applyFonts();
    void placeTitles();
    bool labelsCut() const;
    void placeRuns(int set, const QList<QPointF>& pts);
    /// The bars' intervals as whiskers (line series at the bars' centres, without legend
    /// entries), and the value axis's range widened to hold them.
    void placeWhiskers();
    void removeWhiskers();
    /// A line series on both axes that the legend does not list.
    QLineSeries* addUnlistedLine();
    QLineSeries* segment(int set, std::size_t k);
    void showTip(bool on, int set, const QPointF& at);
    void showTip(bool on, int set, int point);

    ChartModel& m_model;
    QChartView* m_view = nullptr;
    QChart* m_chart = nullptr;
    QGraphicsSimpleTextItem* m_title = nullptr;
    QGraphicsSimpleTextItem* m_caption = nullptr;
    QBarCategoryAxis* m_axisX = nullptr;
    QValueAxis* m_axisY = nullptr;
    QStackedBarSeries* m_bars = nullptr;
    std::vector<QBarSet*> m_barSets;
    std::vector<QLineSeries*> m_lines;  // kind 6: the lines; kind 8: the upper edges
    std::vector<QLineSeries*> m_lowers; // kind 8: the lower edges (the edge below)
    std::vector<QAreaSeries*> m_areas;
    // Kind 6: the further runs of a line broken by points without data, with their set and
    // their number among that set's runs.
    std::vector<QLineSeries*> m_segments;
    std::vector<std::pair<int, std::size_t>> m_segmentOf;
    std::vector<QLineSeries*> m_whiskers; // kind 3: one a bar, empty where it has none
    double m_lo = 0, m_hi = 0;            // the values' extent from the last draw
    Shape m_shape;
    struct LabelFit {
        QStringList labels;
        QFont font;
        QSizeF size;
        double plot = 0;
        bool operator==(const LabelFit&) const = default;
    };
    LabelFit m_fit; // what the category labels were last fitted to
    // The width of each line of a category label in each type tried for it, by type and line:
    // a chart resized back and forth, or a little, fits its labels in the same types again.
    QHash<QString, double> m_widths;
    QStringList m_labels; // the point labels, made distinct
    Drawn m_drawn;        // what the last draw drew
    int m_redraws = 0;
    AxisRange m_range{0.0, 1.0, 5}; // the value axis's range from the last draw
    bool m_rangeDue = false;        // and not yet given to the axis
    int m_thick = 0;
    bool m_fontsDue = true; // the chart is to be sized and its type laid out before it is seen
    bool m_layOutQueued = false;
    QString m_tip;
};

} // namespace kesta
