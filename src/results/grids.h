#pragma once
// Layout and headings of the results grids.

#include "core/context.h"

namespace kesta {

/// Consumption and expenditures grids: widths, alignments and heights, with gauge calls.
void prepareGridsLayout(Context& ctx);
/// Row 0 headings and row headings of the consumption and expenditures grids.
void prepareGridsHeadings(Context& ctx);
/// Layout and headings of the lighting grid.
void prepareLightingGrid(Context& ctx);
/// All three in order, without the charts between them (for tests and tools).
void prepareGrids(Context& ctx);

} // namespace kesta
