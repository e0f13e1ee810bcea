#pragma once
#include "core/context.h"

namespace kesta {
/// "&Zoom Graphic" (`zoom1`) and a double-click on any chart.
void toggleZoom(Context& ctx);
} // namespace kesta
