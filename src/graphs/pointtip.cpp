/*
 * Builds the text for one chart point from its series name, category, value with unit and
 * interval, using one number format for the value and its bounds.
 */
#include "graphs/pointtip.h"

#include <QLocale>
#include <cmath>

namespace kesta {

QString chartNumber(double v) {
    const double a = std::abs(v);
    // 1234.6 gives "1,235", 45.67 gives "45.7", 0.5 gives "0.50" and 0.0123 gives "0.012"; zero is
    // kept at two decimals.
    const int decimals = a >= 1000 ? 0 : a >= 10 ? 1 : a >= 0.1 || a == 0 ? 2 : 3;
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(v, 'f', decimals);
}

QString pointTip(const ChartModel& m, int set, int point) {
    const QStringList cats = m.categories();
    QString tip = point >= 1 && point <= cats.size() ? cats.at(point - 1) : QString();
    // Bars are one series; lines and areas name theirs in the legend by the set's number.
    if (m.kind() != 3 && m.setCount() > 1 && !m.legendText(set).isEmpty())
        tip = m.legendText(set) + QStringLiteral(", ") + tip;
    if (!tip.isEmpty())
        tip += QStringLiteral(": ");
    // A gap ends here, without unit or interval, and so reads differently from a value of 0.
    if (!m.hasValue(set, point))
        return tip + QStringLiteral("no buildings");
    tip += chartNumber(m.value(set, point));
    if (!m.axisTitle().isEmpty())
        tip += QLatin1Char(' ') + m.axisTitle();
    if (m.intervalsShown())
        if (const std::optional<ChartInterval> i = m.interval(set, point))
            tip += QStringLiteral("\n95% interval: ") + chartNumber(i->low) +
                   QStringLiteral(" to ") + chartNumber(i->high);
    return tip;
}

} // namespace kesta
