/*
 * Fills the fixed parts of the three results grids held in the context's state: column widths, row
 * heights, alignments and headings. Grids 0 and 1 share one shape, four value columns by seven
 * rows, while grid 2 has three by five. The prepare functions write headings from constant tables,
 * and gridHeading looks up the same tables without a context, so both give the same texts. Value
 * cells are left alone here.
 */
#include "results/grids.h"

#include "core/gauge.h"

namespace kesta {
namespace {

constexpr int kHeadingCol = 1660;
constexpr int kHeadingRow = 840;

const char* const kColumnHeadings[2][5] = {
    {"", "Total Energy (T_Btus)", "Per Building (M_Btus)", "Per Sq.Ft. (K_Btus)",
     "Per Worker (M_Btus)"},
    {"", "Total Energy ($Million)", "Per Building ($)", "Per Sq.Ft. ($)", "Per Worker ($)"},
};

// Indexed by grid, then by grid row, so entry 0 stands for the heading row and stays empty. The
// second grid has no primary electricity, but its row 1 is kept blank so that a fuel has the same
// row number in both grids.
const char* const kFuelRows[2][8] = {
    {"", "Primary Electricity", "Site Electricity", "Natural Gas", "Fuel Oil", "District Steam",
     "District Hot Water", "Total Main Fuels"},
    {"", "", "Site Electricity", "Natural Gas", "Fuel Oil", "District Steam", "District Hot Water",
     "Total Main Fuels"},
};

const char* const kLightingHeadings[4] = {"", "No. Blds with Equipment ('000)",
                                          "Total Floorspace Lighted with Equip. (M Sq. Ft.)",
                                          "Percent of Total Floorspace Lighted with Equip."};

const char* const kLightingRows[6] = {
    "",     "Incandescent Bulbs", "Fluorescent", "Compact Fluorescent", "High Intensity Discharge",
    "Other"};

const QString kTitle = QStringLiteral("getgrids");

void valueColumn(Grid& g, int col, int twips) {
    g.setColWidth(col, twips);
    g.setAlignment(col, Grid::Align::Right);
    g.setHeadingAlignment(col, Grid::Align::Centre);
}

} // namespace

void prepareGridsLayout(Context& ctx) {
    reported(ctx, kTitle, [&] {
        Grid& cons = ctx.st.grid(0);
        Grid& exps = ctx.st.grid(1);
        cons.setColWidth(0, kHeadingCol);
        exps.setColWidth(0, kHeadingCol);
        for (int c = 1; c <= 4; ++c) {
            valueColumn(cons, c, 925);
            valueColumn(exps, c, 925);
            // The gauge goes 17 to 23 here and 27 to 39 in the row loop, so it only rises.
            showgage(ctx, QStringLiteral("Scanning Tables"), 2 * c + 15);
        }
        cons.setRowHeight(0, kHeadingRow);
        exps.setRowHeight(0, kHeadingRow);
        for (int r = 1; r <= 7; ++r) {
            cons.setRowHeight(r, 399);
            exps.setRowHeight(r, 399);
            showgage(ctx, QStringLiteral("Creating Grids"), 2 * r + 25);
        }
    });
}

void prepareGridsHeadings(Context& ctx) {
    reported(ctx, kTitle, [&] {
        // Column 0 is left out: the top-left cell holds the name of the set shown, not a heading.
        for (int c : {2, 3, 4, 1})
            for (int g = 0; g < 2; ++g)
                ctx.st.grid(g).setCell(0, c, QLatin1String(kColumnHeadings[g][c]));
        for (int r = 1; r <= 7; ++r)
            for (int g = 0; g < 2; ++g)
                ctx.st.grid(g).setCell(r, 0, QLatin1String(kFuelRows[g][r]));
    });
}

void prepareLightingGrid(Context& ctx) {
    reported(ctx, kTitle, [&] {
        Grid& light = ctx.st.grid(2);
        light.setColWidth(0, kHeadingCol);
        for (int c = 1; c <= 3; ++c)
            valueColumn(light, c, 1245);
        light.setRowHeight(0, kHeadingRow);
        for (int r = 1; r <= 5; ++r)
            light.setRowHeight(r, 577);
        for (int c = 1; c <= 3; ++c)
            light.setCell(0, c, QLatin1String(kLightingHeadings[c]));
        for (int r = 1; r <= 5; ++r)
            light.setCell(r, 0, QLatin1String(kLightingRows[r]));
    });
}

QString gridHeading(int grid, int row, int col) {
    // The comparison is true when row and column are both zero (the corner) or both nonzero (a
    // value cell). So (0, 0) and (3, 2) give the empty text, while (0, 3) and (3, 0) go on.
    if (grid < 0 || grid > 2 || (row != 0) == (col != 0) || row < 0 || col < 0)
        return {};
    // Just one of row and col is nonzero from here on; the upper limits keep it inside the heading
    // tables, whose sizes differ between grids.
    if (grid == 2)
        return row == 0 ? (col <= 3 ? QLatin1String(kLightingHeadings[col]) : QString())
                        : (row <= 5 ? QLatin1String(kLightingRows[row]) : QString());
    return row == 0 ? (col <= 4 ? QLatin1String(kColumnHeadings[grid][col]) : QString())
                    : (row <= 7 ? QLatin1String(kFuelRows[grid][row]) : QString());
}

void prepareGrids(Context& ctx) {
    prepareGridsLayout(ctx);
    prepareGridsHeadings(ctx);
    prepareLightingGrid(ctx);
}

} // namespace kesta
