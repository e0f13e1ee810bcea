#pragma once
#include "core/context.h"

namespace kesta {
void resetBase(Context& ctx);
/// Point count and colours of `Graph1`, reporting progress to the gauge.
void prepareComparisonChart(Context& ctx);
void drawComparison(Context& ctx);
/// The name the base set was given, as its caption on `Graph1` holds it ("All Buildings" at
/// start-up); the caption keeps 80 characters, so a longer name comes back cut.
QString baseName(const MainState& st);
/// "Set &Base" (`setbasemnu`).
void setBaseCommand(Context& ctx);

/// A column of a results grid.
struct GridColumn {
    int grid = -1, col = -1;
};
/// Where the case bars of comparison measure `measure` (0 to 4) are read: rows 2 to 5 of this
/// grid column; none for another measure.
GridColumn comparisonCaseColumn(int measure);
/// The measure the comparison's bars show now: the measure list's entry while the graph type is
/// "Fuel Comparison", else "KBtus Per SqFt", as "Set &Base" rewrites them.
int comparisonMeasure(const MainState& st);
} // namespace kesta
