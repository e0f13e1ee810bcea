#pragma once
#include "core/context.h"

namespace kesta {
/// The `Click` of `SetsList`: display the stored set selected there.
void displayStoredSet(Context& ctx);
} // namespace kesta
