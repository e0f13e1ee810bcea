#pragma once
#include "core/context.h"

namespace kesta {
void prepareTimeChart(Context& ctx);
void drawTimeAll(Context& ctx);
void drawTimeByActivity(Context& ctx, const QString& kind);
/// The statements of the two construction-date charts for a measure index of the "energy"
/// family and a short WHERE clause (the empty text when unrestricted).
QString timeAllStatement(int measure, const QString& clause);
QString timeByActivityStatement(int measure, const QString& clause);
} // namespace kesta
