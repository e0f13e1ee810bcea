#pragma once
#include "app/context.h"

namespace kesta {
void prepareSplitChart(Context& ctx);
/// kind "fuel", "pba", "region" or "vintage"; column the grouped column of `main`.
void drawDistribution(Context& ctx, const QString& kind, const QString& column);
} // namespace kesta
