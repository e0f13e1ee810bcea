/*
 * Checks the three result grids as they stand after preparation, before any set is shown. One test
 * records the progress gauge while the layout runs; the other two compare sizes, alignments and
 * cell texts with a single table of expected values. Each test builds its own Program, so none
 * depends on another having run.
 */
#include "results/grids.h"

#include "support/fixture.h"

#include <QObject>
#include <gtest/gtest.h>
#include <vector>

using namespace kesta;
using namespace kesta::test;

namespace {

std::string cell(const MainState& st, int g, int r, int c) {
    return st.grid(g).cell(r, c).toStdString();
}

// The slot runs directly within each signal, so the list is complete when prepareGridsLayout()
// returns, with no event loop needed.
TEST(PrepareGrids, LayoutReportsProgressPerColumnAndRow) {
    Program p{QString()};
    std::vector<std::pair<std::string, int>> gauge;
    QObject::connect(&p.st, &MainState::gaugeChanged, &p.st, [&] {
        // Text and width are copied at once because the next step overwrites the gauge. Widths are
        // noted in units of 40, so 680 is recorded as 17.
        gauge.emplace_back(p.st.gauge.caption.toStdString(), p.st.gauge.barWidth / 40);
    });
    prepareGridsLayout(p.ctx);
    const std::vector<std::pair<std::string, int>> expected = {
        {"Scanning Tables", 17}, {"Scanning Tables", 19}, {"Scanning Tables", 21},
        {"Scanning Tables", 23}, {"Creating Grids", 27},  {"Creating Grids", 29},
        {"Creating Grids", 31},  {"Creating Grids", 33},  {"Creating Grids", 35},
        {"Creating Grids", 37},  {"Creating Grids", 39}};
    EXPECT_EQ(gauge, expected);
    // Preparing the layout must not ask the user anything.
    EXPECT_TRUE(p.user.prompts.empty());
}

// The three grids as their preparation leaves them: sizes in twips, the headings of row 0 and of
// column 0 (their first entry the top-left cell, empty until a set is shown).
struct Sizes {
    int rows, cols, firstColumnWidth, valueWidth, firstRowHeight, rowHeight;
};
// The heading lists include the corner cell, so their lengths must equal cols and rows in `size`.
struct Specified {
    int grid;
    Sizes size;
    std::vector<const char*> columnHeadings, rowHeadings;
};

// Row 1 of grid 1 has an empty heading, which keeps Site Electricity to Total Main Fuels in rows 2
// to 7 of both grid 0 and grid 1.
const Specified kSpecified[] = {
    {0,
     {8, 5, 1660, 925, 840, 399},
     {"", "Total Energy (T_Btus)", "Per Building (M_Btus)", "Per Sq.Ft. (K_Btus)",
      "Per Worker (M_Btus)"},
     {"", "Primary Electricity", "Site Electricity", "Natural Gas", "Fuel Oil", "District Steam",
      "District Hot Water", "Total Main Fuels"}},
    {1,
     {8, 5, 1660, 925, 840, 399},
     {"", "Total Energy ($Million)", "Per Building ($)", "Per Sq.Ft. ($)", "Per Worker ($)"},
     {"", "", "Site Electricity", "Natural Gas", "Fuel Oil", "District Steam", "District Hot Water",
      "Total Main Fuels"}},
    {2,
     {6, 4, 1660, 1245, 840, 577},
     {"", "No. Blds with Equipment ('000)", "Total Floorspace Lighted with Equip. (M Sq. Ft.)",
      "Percent of Total Floorspace Lighted with Equip."},
     {"", "Incandescent Bulbs", "Fluorescent", "Compact Fluorescent", "High Intensity Discharge",
      "Other"}},
};

TEST(PrepareGrids, WidthsHeightsAndAlignments) {
    Program p{QString()};
    prepareGrids(p.ctx);
    for (const Specified& s : kSpecified) {
        SCOPED_TRACE(s.grid);
        const Grid& g = p.st.grid(s.grid);
        // A wrong size stops the test here, before the loops ask for columns and rows by index.
        ASSERT_EQ(g.rows(), s.size.rows);
        ASSERT_EQ(g.cols(), s.size.cols);
        EXPECT_EQ(g.colWidth(0), s.size.firstColumnWidth);
        EXPECT_EQ(g.rowHeight(0), s.size.firstRowHeight);
        // Starts at 1 because column 0 holds the row headings and has its own width.
        for (int c = 1; c < g.cols(); ++c) {
            EXPECT_EQ(g.colWidth(c), s.size.valueWidth);
            EXPECT_EQ(g.alignment(c), Grid::Align::Right);
            EXPECT_EQ(g.headingAlignment(c), Grid::Align::Centre);
        }
        for (int r = 1; r < g.rows(); ++r)
            EXPECT_EQ(g.rowHeight(r), s.size.rowHeight);
    }
}

TEST(PrepareGrids, HeadingsInPlaceAndValueCellsEmpty) {
    Program p{QString()};
    prepareGrids(p.ctx);
    for (const Specified& s : kSpecified) {
        SCOPED_TRACE(s.grid);
        const Grid& g = p.st.grid(s.grid);
        // Guards the indexing below: a list shorter than the grid would be read past its end.
        ASSERT_EQ(int(s.columnHeadings.size()), g.cols());
        ASSERT_EQ(int(s.rowHeadings.size()), g.rows());
        for (int c = 0; c < g.cols(); ++c)
            EXPECT_EQ(cell(p.st, s.grid, 0, c), s.columnHeadings[c]);
        for (int r = 0; r < g.rows(); ++r)
            EXPECT_EQ(cell(p.st, s.grid, r, 0), s.rowHeadings[r]);
        // Row 0 and column 0 are left out, as they hold the headings compared above.
        for (int r = 1; r < g.rows(); ++r)
            for (int c = 1; c < g.cols(); ++c)
                EXPECT_EQ(cell(p.st, s.grid, r, c), "") << r << " " << c;
    }
}

} // namespace
