#pragma once
#include "core/context.h"

namespace kesta {
/// The "&Copy" menu: 0 all grids, 1 current grid, 2 current selection.
void copyCommand(Context& ctx, int index);
QString selectionText(const MainState& st);
} // namespace kesta
