#include "results/grids.h"

namespace kesta {
void prepareGridsLayout(Context&) {}
void prepareGridsHeadings(Context&) {}
void prepareLightingGrid(Context&) {}
void prepareGrids(Context& ctx) {
    prepareGridsLayout(ctx);
    prepareGridsHeadings(ctx);
    prepareLightingGrid(ctx);
}
} // namespace kesta
