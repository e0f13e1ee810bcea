#include "graphs/timegraph.h"

namespace kesta {
void prepareTimeChart(Context&) {}
void drawTimeAll(Context&) {}
void drawTimeByActivity(Context&, const QString&) {}
} // namespace kesta
