#pragma once
#include "core/context.h"

namespace kesta {
void resetBase(Context& ctx);
/// Point count and colours of `Graph1`, reporting progress to the gauge.
void prepareComparisonChart(Context& ctx);
void drawComparison(Context& ctx);
/// "Set &Base" (`setbasemnu`).
void setBaseCommand(Context& ctx);
} // namespace kesta
