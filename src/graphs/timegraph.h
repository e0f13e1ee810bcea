#pragma once
#include "app/context.h"

namespace kesta {
void prepareTimeChart(Context& ctx);
void drawTimeAll(Context& ctx);
void drawTimeByActivity(Context& ctx, const QString& kind);
} // namespace kesta
