#pragma once
// Interaction rules that keep every criteria group consistent after the user's actions.

#include "core/context.h"

#include <Qt>

namespace kesta {

/// A mouse button was released over box (g, index); the click has already changed its state.
void boxReleased(Context& ctx, G g, int index, Qt::MouseButton button, Qt::KeyboardModifiers mods);
/// A mouse button went down over box (g, index) (the zone definition pop-up).
void boxPressed(Context& ctx, G g, int index, Qt::MouseButton button, Qt::KeyboardModifiers mods);
/// The user toggled box (g, index) with the keyboard; the rules run as for a left release.
void boxToggledByKey(Context& ctx, G g, int index);
/// Sets the caption of criteria tab `tab` (0-7) with or without the "*" marker.
void refreshmarker(MainState& st, int tab);

} // namespace kesta
