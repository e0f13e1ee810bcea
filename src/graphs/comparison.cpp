#include "graphs/comparison.h"

namespace kesta {
void resetBase(Context&) {}
void prepareComparisonChart(Context&) {}
void drawComparison(Context&) {}
void setBaseCommand(Context&) {}
} // namespace kesta
