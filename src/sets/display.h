#pragma once
#include "core/context.h"

namespace kesta {
/// The `Click` of `SetsList`: display the stored set selected there.
void displayStoredSet(Context& ctx);
/// The display when the sets list is empty: there is nothing to restore, so the screen shows
/// a set of zero buildings (the chart drawn, `trash` shown, "Store New Set" disabled until a
/// set is evaluated) and the tab markers follow the boxes.
void displayNoStoredSet(Context& ctx);
} // namespace kesta
