#include "criteria/describe.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace kesta;

namespace {

// Box states as ticks from the starting states: group, index, state.
using Ticks = std::vector<std::tuple<G, int, int>>;

Criteria boxesOf(const Ticks& ticks) {
    Criteria b;
    for (auto [g, i, s] : ticks)
        b.set(g, i, s);
    return b;
}

struct Case {
    const char* name;
    Ticks ticks;
    const char* words;
};

class Described : public ::testing::TestWithParam<Case> {};

TEST_P(Described, InWords) {
    EXPECT_EQ(describeCriteria(boxesOf(GetParam().ticks)).toStdString(), GetParam().words);
}

const Case kCases[] = {
    {"nothing narrows", {}, "All buildings"},
    {"offices in the south after 1980",
     {{G::PBA, 0, 0},
      {G::PBA, 7, 1},
      {G::theRegion, 0, 0},
      {G::theRegion, 3, 1},
      {G::Theyr, 0, 0},
      {G::Theyr, 10, 1},
      {G::Theyr, 11, 1}},
     "Office \u00b7 South \u00b7 1980 to 1989, 1990 to 1992"},
    // The boxes of one group in their order, whatever the order of the clicks.
    {"two activities",
     {{G::PBA, 0, 0}, {G::PBA, 8, 1}, {G::PBA, 2, 1}},
     "Food Sales, Parking Garage"},
    // Captions that other groups use carry their group; the unique ones do not.
    {"other activity", {{G::PBA, 0, 0}, {G::PBA, 13, 1}}, "Activity: Other"},
    {"heat pumps both ways",
     {{G::HeatEquip, 0, 0},
      {G::HeatEquip, 1, 1},
      {G::HeatEquip, 7, 1},
      {G::ac, 0, 0},
      {G::ac, 2, 1},
      {G::ac, 5, 1}},
     "Heating: Heat Pumps, Heating: Other \u00b7 Cooling: Heat Pumps, Central Chillers"},
    {"walls and roof",
     {{G::Material, 0, 0}, {G::Material, 6, 1}, {G::roof, 0, 0}, {G::roof, 1, 1}},
     "Walls: Other \u00b7 Built-Up"},
    // Every lamp band names its lamp, "None" or not.
    {"lamp bands",
     {{G::lighting, 0, 0}, {G::bulbs, 1, 1}, {G::bulbs, 9, 1}, {G::bulbs, 22, 1}},
     "Incandescent lighting: None, Fluorescent lighting: 51 - 75%, Other lighting: 1 - 25%"},
    {"special and windows",
     {{G::special, 0, 0}, {G::special, 5, 1}, {G::DSM, 0, 0}, {G::DSM, 15, 1}},
     "Skylights \u00b7 No Windows/DSM Used"},
    {"owner size zone",
     {{G::owner, 0, 0},
      {G::owner, 1, 1},
      {G::thesize, 0, 0},
      {G::thesize, 8, 1},
      {G::zone, 0, 0},
      {G::zone, 5, 1}},
     "Federal Government \u00b7 Zone 5 \u00b7 Over 500,000"},
    // The fuels read as the clause joins them: OR between fuels, AND between one fuel's uses.
    {"two fuels",
     {{G::Fuels, 0, 0}, {G::Electricity, 0, 1}, {G::Gas, 0, 1}},
     "uses Electricity or Natural Gas"},
    {"uses of one fuel",
     {{G::Fuels, 0, 0}, {G::Electricity, 1, 1}, {G::Electricity, 3, 1}, {G::Oil, 4, 1}},
     "uses Electricity for Main Heating and Cooling or Fuel Oil for Water Heating"},
    {"fuels after cooling",
     {{G::Fuels, 0, 0},
      {G::Gas, 2, 1},
      {G::ac, 0, 0},
      {G::ac, 7, 1},
      {G::roof, 0, 0},
      {G::roof, 7, 1}},
     "Swamp Coolers \u00b7 uses Natural Gas for Secondary Heating \u00b7 Roof: Other"},
    // "Any Fuels" ticked: the fuel boxes do not count, as in the clause.
    {"fuels overruled", {{G::Electricity, 2, 1}}, "All buildings"},
    {"no fuel ticked", {{G::Fuels, 0, 0}}, "All buildings"},
    // A group that restricts with no box ticked selects what no clause can write.
    {"nothing ticked", {{G::PBA, 0, 0}}, "Activity: none"},
    {"no lamp ticked", {{G::lighting, 0, 0}}, "Lighting: none"},
};

INSTANTIATE_TEST_SUITE_P(Criteria, Described, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
});

// The line over the grids: the set's words, unless the set shown is a stored one whose
// criteria could not be read; marked while the boxes are not those of the set shown.
TEST(DescribedLine, UnknownAndNotYetShown) {
    const Criteria office = boxesOf({{G::PBA, 0, 0}, {G::PBA, 7, 1}});
    struct Row {
        bool read, stale;
        const char* line;
    };
    const Row rows[] = {{true, false, "Office"},
                        {true, true, "Office (not yet shown)"},
                        {false, false, "criteria unknown"},
                        // Boxes ticked since describe a set of their own.
                        {false, true, "Office (not yet shown)"}};
    for (const Row& r : rows)
        EXPECT_EQ(describedLine(office, r.read, r.stale).toStdString(), r.line)
            << r.read << r.stale;
    EXPECT_EQ(describedLine(Criteria(), true, false).toStdString(), "All buildings");
}

} // namespace
