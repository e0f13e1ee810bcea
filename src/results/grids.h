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
/// The fixed heading of a cell of grid `grid`: the column headings of row 0 and the row headings
/// of column 0; the empty text for the top-left cell and for value cells.
QString gridHeading(int grid, int row, int col);
/// All three in order, without the charts between them (for tests and tools).
void prepareGrids(Context& ctx);

} // namespace kesta
