#pragma once
#include "core/context.h"

namespace kesta {
/// The column of the consumption grid the fuel split reads, rows 2 to 5.
inline constexpr int kFuelSplitColumn = 3;

void prepareSplitChart(Context& ctx);
/// kind "fuel", "pba", "region" or "vintage"; column the grouped column of `main`.
void drawDistribution(Context& ctx, const QString& kind, const QString& column);
/// The grouped statement of a distribution for a measure entry and a short WHERE clause (the
/// empty text when unrestricted). Throws Error for an unknown measure.
QString distributionStatement(const QString& column, const QString& measure, const QString& clause);
} // namespace kesta
