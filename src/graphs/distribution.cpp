#include "graphs/distribution.h"

namespace kesta {
void prepareSplitChart(Context&) {}
void drawDistribution(Context&, const QString&, const QString&) {}
} // namespace kesta
