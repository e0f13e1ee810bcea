#pragma once
// The region and climate-zone map dialog `zonemap`, apart from its widgets.

#include "core/context.h"

namespace kesta {

/// `Picture2`: discard any open dialog, create a fresh one loaded from the main window's boxes.
void openZoneMap(Context& ctx);
/// The user's click changed the state of a dialog box: `check2` (regions, which = 0) or
/// `Check1` (zones, which = 1).
void zoneMapToggled(Context& ctx, int which, int index, bool on);
/// A mouse button released over `check2` (regions, which = 0) or `Check1` (zones, which = 1).
void zoneMapReleased(Context& ctx, int which, int index);
/// "Close" or Escape.
void closeZoneMap(Context& ctx);

} // namespace kesta
