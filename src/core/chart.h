#pragma once
// The chart component: a store of settings that a view draws on each draw request.

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kesta {

enum class ChartId { Graph1 = 0, Graph2 = 1, timegraph = 2 };

/// The 95% interval of a bar.
struct ChartInterval {
    double low = 0, high = 0;
    bool operator==(const ChartInterval&) const = default;
};

/// Settings of one chart control. All settings persist until changed; nothing is cleared
/// between drawings. Points and sets are numbered from 1. A view redraws from these settings
/// only when `drawn()` is emitted; visibility and geometry apply at once.
class ChartModel final : public QObject {
    Q_OBJECT
public:
    ChartModel(const QString& name, int kind, int left, int top, int width, int height);

    QString name() const { return m_name; }

    void setPointCount(int n);
    int pointCount() const { return m_points; }
    void setSetCount(int n);
    int setCount() const { return m_sets; }
    void setCurrentSet(int s);
    void setCurrentPoint(int p);

    void setValue(double v); // current set, current point
    /// Sets the current point of the current set to 0 and marks it as holding no data: a
    /// line chart leaves a gap there instead of dropping to zero.
    void clearValue();
    void setPointLabel(const QString& t); // current point
    void setLegendText(const QString& t); // current point
    void setColour(int c);                // current point
    void setTitle(const QString& t) { m_title = t; }
    void setCaption(const QString& t) { m_caption = t; } // the secondary caption
    void setKind(int k);                                 // 3 bars, 6 line, 8 area
    void setStyle(int s) { m_style = s; }
    void setTextElement(int e);
    void setTextSize(int percent); // of the selected element
    void setTextStyle(int style);  // of the selected element
    void drawRequest(int code);    // 2 redraws from all settings

    void setVisible(bool v);
    void setLeft(int twips);
    void setWidth(int twips);
    void setHeight(int twips);
    void setThickLines(int t);
    /// The title of the value axis: the unit of the measure drawn.
    void setAxisTitle(const QString& t) { m_axisTitle = t; }

    /// Whether the bars' intervals are drawn (whiskers over the bars) and told in the tips.
    void setIntervalsShown(bool on);
    bool intervalsShown() const { return m_intervalsShown; }
    /// The intervals of the bars of set 1, by point from 1; nullopt for a bar without one. They
    /// apply at once, without a draw request.
    void setIntervals(std::vector<std::optional<ChartInterval>> byPoint);
    /// The interval of a point of a set; nullopt where it has none.
    std::optional<ChartInterval> interval(int set, int point) const;

    double value(int set, int point) const;
    /// False where the value was cleared and not set since; true for a value never cleared.
    bool hasValue(int set, int point) const;
    QString pointLabel(int point) const;
    QString legendText(int point) const;
    int colour(int point) const;
    QString title() const { return m_title; }
    QString caption() const { return m_caption; }
    int kind() const { return m_kind; }
    int style() const { return m_style; }
    int textSize(int element) const;
    int textStyle(int element) const;
    int drawCount() const { return m_draws; }

    bool visible() const { return m_visible; }
    int left() const { return m_left; }
    int top() const { return m_top; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int thickLines() const { return m_thick; }
    QString axisTitle() const { return m_axisTitle; }
    /// The texts under the bars, or along the axis of a line or area chart, by point from 1:
    /// the point label, or for a bar without one its legend text.
    QStringList categories() const;

signals:
    void drawn();
    void geometryChanged();
    void intervalsChanged();

private:
    static void checkIndex(int i, const char* what);
    template <class T> static void put(std::vector<T>& v, int i, const T& x);
    template <class T> static T get(const std::vector<T>& v, int i, const T& dflt);

    QString m_name;
    int m_points = 0, m_sets = 1, m_set = 1, m_point = 1;
    std::vector<std::vector<double>> m_values; // [set][point], index 0 unused
    std::vector<std::vector<char>> m_missing;  // [set][point]: cleared and not set since
    std::vector<QString> m_labels, m_legends;
    std::vector<int> m_colours;
    QString m_title, m_caption;
    int m_kind = 3, m_style = 0, m_element = 1;
    int m_sizes[5] = {100, 200, 150, 100, 100}; // element 1..4; [0] unused
    int m_styles[5] = {0, 0, 0, 0, 0};
    int m_draws = 0;
    bool m_visible = false;
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0, m_thick = 0;
    QString m_axisTitle;
    bool m_intervalsShown = false;
    std::vector<std::optional<ChartInterval>> m_intervals; // set 1, by point from 1
};

} // namespace kesta
