/*
 * Checks how the three result grids are set up before any set is shown: the progress reported
 * while they are laid out, their sizes and alignments, and their headings around empty value
 * cells. Each test prepares the grids of its own Program, so none depends on another. Grids 0 and
 * 1 share one shape and differ in headings, while grid 2, for lighting, is smaller.
 */
#include "results/grids.h"

#include "support/fixture.h"

#include <QObject>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

std::string cell(const MainState& st, int g, int r, int c) {
    return st.grid(g).cell(r, c).toStdString();
}

TEST(PrepareGrids, LayoutReportsProgressPerColumnAndRow) {
    Program p{QString()};
    std::vector<std::pair<std::string, int>> gauge;
    // Connected before the layout runs, since the reports exist only as signals during the call.
    QObject::connect(&p.st, &MainState::gaugeChanged, &p.st, [&] {
        // Bar widths are divided by 40 to give short step numbers: 680 becomes 17. The division
        // drops any remainder.
        gauge.emplace_back(p.st.gauge.caption.toStdString(), p.st.gauge.barWidth / 40);
    });
    prepareGridsLayout(p.ctx);
    // Four reports while scanning and seven while creating, each 2 above the one before, except
    // for the step of 4 where the caption changes.
    const std::vector<std::pair<std::string, int>> expected = {
        {"Scanning Tables", 17}, {"Scanning Tables", 19}, {"Scanning Tables", 21},
        {"Scanning Tables", 23}, {"Creating Grids", 27},  {"Creating Grids", 29},
        {"Creating Grids", 31},  {"Creating Grids", 33},  {"Creating Grids", 35},
        {"Creating Grids", 37},  {"Creating Grids", 39}};
    EXPECT_EQ(gauge, expected);
    EXPECT_TRUE(p.user.prompts.empty());
}

TEST(PrepareGrids, WidthsHeightsAndAlignments) {
    Program p{QString()};
    prepareGrids(p.ctx);
    // Column and row counts include the heading column and heading row.
    struct Shape {
        int grid, cols, valueWidth, rows, rowHeight;
    };
    for (const Shape& s :
         {Shape{0, 5, 925, 8, 399}, Shape{1, 5, 925, 8, 399}, Shape{2, 4, 1245, 6, 577}}) {
        SCOPED_TRACE(s.grid);
        const Grid& g = p.st.grid(s.grid);
        // The loops below run to the grid's own counts, so a wrong count has to stop the test
        // here; a grid with too few rows would otherwise just be checked less.
        ASSERT_EQ(g.cols(), s.cols);
        ASSERT_EQ(g.rows(), s.rows);
        // Heading column and heading row have sizes of their own, the same in all three grids, so
        // both loops start at 1.
        EXPECT_EQ(g.colWidth(0), 1660);
        EXPECT_EQ(g.rowHeight(0), 840);
        for (int c = 1; c < g.cols(); ++c) {
            EXPECT_EQ(g.colWidth(c), s.valueWidth);
            EXPECT_EQ(g.alignment(c), Grid::Align::Right);
            EXPECT_EQ(g.headingAlignment(c), Grid::Align::Centre);
        }
        for (int r = 1; r < g.rows(); ++r)
            EXPECT_EQ(g.rowHeight(r), s.rowHeight);
    }
}

TEST(PrepareGrids, HeadingsInPlaceAndValueCellsEmpty) {
    Program p{QString()};
    prepareGrids(p.ctx);
    // The array index is the grid column. Consumption and expenditures differ in units, so each
    // has its own list.
    const char* const cons[5] = {"", "Total Energy (T_Btus)", "Per Building (M_Btus)",
                                 "Per Sq.Ft. (K_Btus)", "Per Worker (M_Btus)"};
    const char* const exps[5] = {"", "Total Energy ($Million)", "Per Building ($)",
                                 "Per Sq.Ft. ($)", "Per Worker ($)"};
    const char* const fuels[8] = {
        "",         "Primary Electricity", "Site Electricity",   "Natural Gas",
        "Fuel Oil", "District Steam",      "District Hot Water", "Total Main Fuels"};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(cell(p.st, 0, 0, c), cons[c]);
        EXPECT_EQ(cell(p.st, 1, 0, c), exps[c]);
    }
    for (int r = 1; r < 8; ++r) {
        EXPECT_EQ(cell(p.st, 0, r, 0), fuels[r]);
        // The fuel names are shared, but row 1, primary electricity, has no heading in the
        // expenditures grid.
        EXPECT_EQ(cell(p.st, 1, r, 0), r == 1 ? "" : fuels[r]);
    }
    const char* const lightCols[4] = {"", "No. Blds with Equipment ('000)",
                                      "Total Floorspace Lighted with Equip. (M Sq. Ft.)",
                                      "Percent of Total Floorspace Lighted with Equip."};
    const char* const lightRows[6] = {"",
                                      "Incandescent Bulbs",
                                      "Fluorescent",
                                      "Compact Fluorescent",
                                      "High Intensity Discharge",
                                      "Other"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(cell(p.st, 2, 0, c), lightCols[c]);
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(cell(p.st, 2, r, 0), lightRows[r]);
    // Row 0 and column 0 were compared above; starting at 1 leaves exactly the value cells.
    for (int g = 0; g < 3; ++g)
        for (int r = 1; r < p.st.grid(g).rows(); ++r)
            for (int c = 1; c < p.st.grid(g).cols(); ++c)
                EXPECT_EQ(cell(p.st, g, r, c), "") << g << " " << r << " " << c;
}

} // namespace
