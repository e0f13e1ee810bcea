#pragma once
// What a chart says of one of its points when the pointer rests on it.

#include "core/chart.h"

#include <QString>

namespace kesta {

/// The text of the tip over point `point` of set `set`: its category, the series' name where
/// there are several, and the value with its unit; on a second line its 95% interval, where
/// the chart shows intervals and the point has one.
QString pointTip(const ChartModel& m, int set, int point);
/// A chart value as the tips and axes show it: thousands grouped, decimals by its size.
QString chartNumber(double v);

} // namespace kesta
