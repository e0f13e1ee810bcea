#pragma once
#include "core/context.h"

namespace kesta {
/// "Show New Set" (`showblds`): evaluate the current criteria and show the estimates.
void showNewSet(Context& ctx);
} // namespace kesta
