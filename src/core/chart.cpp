/*
 * Holds the settings of a chart and hands them back to whatever draws it. Writers first choose a
 * set and a point, and later values, labels, legends and colours land at that position in vectors
 * that grow on demand. Stored data changes quietly until a draw request emits drawn(), while
 * geometry and interval setters emit their own signals at once. Reads outside what was stored give
 * defaults instead of failing.
 */
#include "core/chart.h"

#include <stdexcept>

namespace kesta {

namespace {
constexpr int kMaxIndex = 4096; // larger indices are rejected as the control would
}

ChartModel::ChartModel(const QString& name, int kind, int left, int top, int width, int height)
    : m_name(name), m_kind(kind), m_left(left), m_top(top), m_width(width), m_height(height) {}

void ChartModel::checkIndex(int i, const char* what) {
    if (i < 1 || i > kMaxIndex)
        throw std::out_of_range(std::string("Invalid ") + what + " number");
}

// Grows the vector just far enough and fills the gap with defaults: writing point 5 into an empty
// vector leaves six elements, of which 0 to 4 are defaults.
template <class T> void ChartModel::put(std::vector<T>& v, int i, const T& x) {
    if (static_cast<int>(v.size()) <= i)
        v.resize(i + 1, T{});
    v[i] = x;
}

template <class T> T ChartModel::get(const std::vector<T>& v, int i, const T& dflt) {
    return i >= 0 && i < static_cast<int>(v.size()) ? v[i] : dflt;
}

// Changes the count alone; values and labels stored beyond a lowered count stay and show again if
// it is raised.
void ChartModel::setPointCount(int n) {
    if (n < 0 || n > kMaxIndex)
        throw std::out_of_range("Invalid point count");
    m_points = n;
}

void ChartModel::setSetCount(int n) {
    if (n < 0 || n > kMaxIndex)
        throw std::out_of_range("Invalid set count");
    m_sets = n;
}

void ChartModel::setCurrentSet(int s) {
    checkIndex(s, "set");
    m_set = s;
}

void ChartModel::setCurrentPoint(int p) {
    checkIndex(p, "point");
    m_point = p;
}

// The missing mark is touched only if this set already has a row of marks, because hasValue()
// treats an absent row as data present.
void ChartModel::setValue(double v) {
    if (static_cast<int>(m_values.size()) <= m_set)
        m_values.resize(m_set + 1);
    put(m_values[m_set], m_point, v);
    if (m_set < static_cast<int>(m_missing.size()))
        put(m_missing[m_set], m_point, char(0));
}

// The mark must come after setValue(), which resets an existing mark to 0; in the other order the
// point would count as holding data.
void ChartModel::clearValue() {
    setValue(0.0);
    if (static_cast<int>(m_missing.size()) <= m_set)
        m_missing.resize(m_set + 1);
    put(m_missing[m_set], m_point, char(1));
}

void ChartModel::setPointLabel(const QString& t) {
    put(m_labels, m_point, t);
}
void ChartModel::setLegendText(const QString& t) {
    put(m_legends, m_point, t);
}
void ChartModel::setColour(int c) {
    put(m_colours, m_point, c);
}

void ChartModel::setKind(int k) {
    if (k != 3 && k != 6 && k != 8)
        throw std::invalid_argument("Invalid chart kind");
    m_kind = k;
}

// The range check here is what keeps setTextSize() and setTextStyle() inside their five-element
// arrays, since they index with the element unchecked.
void ChartModel::setTextElement(int e) {
    if (e < 1 || e > 4)
        throw std::out_of_range("Invalid text element");
    m_element = e;
}

void ChartModel::setTextSize(int percent) {
    m_sizes[m_element] = percent;
}
void ChartModel::setTextStyle(int style) {
    m_styles[m_element] = style;
}
int ChartModel::textSize(int e) const {
    return e >= 1 && e <= 4 ? m_sizes[e] : 0;
}
int ChartModel::textStyle(int e) const {
    return e >= 1 && e <= 4 ? m_styles[e] : 0;
}

void ChartModel::drawRequest(int code) {
    if (code != 2)
        return;
    ++m_draws;
    emit drawn();
}

void ChartModel::setVisible(bool v) {
    m_visible = v;
    emit geometryChanged();
}
void ChartModel::setLeft(int t) {
    m_left = t;
    emit geometryChanged();
}
void ChartModel::setWidth(int t) {
    m_width = t;
    emit geometryChanged();
}
void ChartModel::setHeight(int t) {
    m_height = t;
    emit geometryChanged();
}
void ChartModel::setThickLines(int t) {
    m_thick = t;
    emit geometryChanged();
}

double ChartModel::value(int set, int point) const {
    if (set < 0 || set >= static_cast<int>(m_values.size()))
        return 0.0;
    return get(m_values[set], point, 0.0);
}
bool ChartModel::hasValue(int set, int point) const {
    if (set < 0 || set >= static_cast<int>(m_missing.size()))
        return true;
    return !get(m_missing[set], point, char(0));
}

void ChartModel::setIntervalsShown(bool on) {
    if (on == m_intervalsShown)
        return;
    m_intervalsShown = on;
    emit intervalsChanged();
}

void ChartModel::setIntervals(std::vector<std::optional<ChartInterval>> byPoint) {
    if (byPoint == m_intervals)
        return;
    m_intervals = std::move(byPoint);
    emit intervalsChanged();
}

// Intervals are stored from element 0, unlike the other per-point vectors: with three stored,
// point 3 reads element 2 and point 4 gives nullopt.
std::optional<ChartInterval> ChartModel::interval(int set, int point) const {
    if (set != 1 || point < 1 || point > static_cast<int>(m_intervals.size()))
        return std::nullopt;
    return m_intervals[static_cast<size_t>(point - 1)];
}

// Yields one text for each point up to the point count, so leftover labels beyond it are ignored.
// The legend text stands in for an empty label only in kind 3.
QStringList ChartModel::categories() const {
    QStringList out;
    for (int p = 1; p <= m_points; ++p) {
        const QString label = pointLabel(p);
        out << (label.isEmpty() && m_kind == 3 ? legendText(p) : label);
    }
    return out;
}

QString ChartModel::pointLabel(int point) const {
    return get(m_labels, point, QString());
}
QString ChartModel::legendText(int point) const {
    return get(m_legends, point, QString());
}
int ChartModel::colour(int point) const {
    return get(m_colours, point, 0);
}

} // namespace kesta
