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
} // namespace kesta
