// The map dialog's own boxes, its rules and the write-through to the main window's boxes.

#include "criteria/zonemap.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

std::vector<int> states(const MainState& st, G g) {
    std::vector<int> out;
    for (int i = 0; i <= groupDef(g).last; ++i)
        out.push_back(st.boxes.state(g, i));
    return out;
}

// A left click in the dialog: the box toggles, then the release runs the rule.
void click(Context& ctx, int which, int index) {
    const auto& m = ctx.st.zonemap;
    const int now = which == 0 ? m.check2[index] : m.Check1[index];
    zoneMapToggled(ctx, which, index, now == 0);
    zoneMapReleased(ctx, which, index);
}

TEST(ZoneMap, OpenLoadsFromTheMainWindowAndMakesAFreshDialog) {
    Program p(QString{});
    p.st.boxes.set(G::zone, 0, 0);
    p.st.boxes.set(G::zone, 2, 1);
    p.st.boxes.set(G::zone, 3, 1);
    int notified = 0;
    QObject::connect(&p.st, &MainState::windowsChanged, &p.st, [&] { ++notified; });

    openZoneMap(p.ctx);
    const ZoneMapState& m = p.st.zonemap;
    EXPECT_TRUE(m.open);
    EXPECT_EQ(m.Check1, (std::array<int, 6>{0, 0, 1, 1, 0, 0}));
    EXPECT_EQ(m.check2, (std::array<int, 5>{1, 0, 0, 0, 0}));
    const int first = m.generation;

    // Changes on the main window's tab are not shown until the dialog is opened again.
    p.st.boxes.set(G::theRegion, 0, 0);
    p.st.boxes.set(G::theRegion, 4, 1);
    EXPECT_EQ(m.check2, (std::array<int, 5>{1, 0, 0, 0, 0}));
    openZoneMap(p.ctx);
    EXPECT_NE(m.generation, first);
    EXPECT_EQ(m.check2, (std::array<int, 5>{0, 0, 0, 0, 1}));
    EXPECT_EQ(notified, 2);

    closeZoneMap(p.ctx);
    EXPECT_FALSE(m.open);
}

struct RuleCase {
    const char* name;
    std::vector<std::pair<int, int>> clicks; // (which, index): left clicks in the dialog
    std::vector<int> regions;                // main window's theRegion afterwards
    std::vector<int> zones;                  // main window's zone afterwards
};

class ZoneMapRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ZoneMapRules, WriteThrough) {
    Program p(QString{});
    p.st.setTabCaption(2, QStringLiteral("Region/Climate"));
    openZoneMap(p.ctx);
    for (auto [which, index] : GetParam().clicks)
        click(p.ctx, which, index);
    EXPECT_EQ(states(p.st, G::theRegion), GetParam().regions);
    EXPECT_EQ(states(p.st, G::zone), GetParam().zones);
    // The dialog and the main window agree after every click.
    const ZoneMapState& m = p.st.zonemap;
    EXPECT_EQ(std::vector<int>(m.check2.begin(), m.check2.end()), GetParam().regions);
    EXPECT_EQ(std::vector<int>(m.Check1.begin(), m.Check1.end()), GetParam().zones);
    // Set by the program: no rule of the main window ran and its tab marker stays.
    EXPECT_EQ(p.st.tabCaption(2), QStringLiteral("Region/Climate"));
}

const RuleCase kRuleCases[] = {
    {"one_region", {{0, 3}}, {0, 0, 0, 1, 0}, {1, 0, 0, 0, 0, 0}},
    {"two_zones", {{1, 1}, {1, 5}}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 1}},
    {"all_regions_clears_the_others",
     {{0, 1}, {0, 2}, {0, 0}},
     {1, 0, 0, 0, 0},
     {1, 0, 0, 0, 0, 0}},
    {"unticking_the_only_zone_ticks_all_zones",
     {{1, 4}, {1, 4}},
     {1, 0, 0, 0, 0},
     {1, 0, 0, 0, 0, 0}},
    {"clicking_all_zones_when_ticked_keeps_it", {{1, 0}}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ZoneMapRules, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZoneMap, AClickOverwritesChangesMadeOnTheTabWhileOpen) {
    Program p(QString{});
    openZoneMap(p.ctx);
    p.st.boxes.set(G::zone, 0, 0);
    p.st.boxes.set(G::zone, 2, 1); // on the tab, behind the dialog's back
    p.st.boxes.set(G::theRegion, 0, 0);
    p.st.boxes.set(G::theRegion, 1, 1);
    click(p.ctx, 1, 5);
    EXPECT_EQ(states(p.st, G::zone), (std::vector<int>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(states(p.st, G::theRegion), (std::vector<int>{0, 1, 0, 0, 0})); // other kind kept
}

TEST(ZoneMap, ARightReleaseRunsTheRuleWithoutAToggle) {
    Program p(QString{});
    openZoneMap(p.ctx);
    click(p.ctx, 0, 2);
    click(p.ctx, 0, 4);
    zoneMapReleased(p.ctx, 0, 0); // over "All Regions", nothing toggled
    EXPECT_EQ(states(p.st, G::theRegion), (std::vector<int>{1, 0, 0, 0, 0}));
}

} // namespace
