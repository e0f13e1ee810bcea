#include "graphs/zoom.h"

namespace kesta {
void toggleZoom(Context&) {}
} // namespace kesta
