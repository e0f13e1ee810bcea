// What each criteria box selects, in words, for its tooltip.
#include "criteria/tips.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace kesta;

namespace {

// The bulbs group holds several lamp kinds in one run of indexes, and its rows fit five boxes per
// kind counted from 1. Index 14 gives (14 - 1) / 5 = 2 with remainder 3: the third kind, compact
// fluorescent, and its fourth share, 51 - 75%.
TEST(BoxTips, SayWhatTheBoxSelects) {
    const struct {
        G group;
        int index;
        const char* tip;
    } cases[] = {
        {G::PBA, 0, "Any Activity: no restriction on the principal building activity"},
        {G::PBA, 7, "Principal activity: Office"},
        {G::owner, 4, "Owner: Non-Government"},
        {G::thesize, 0, "Any Building Size: no restriction on the building's size"},
        {G::thesize, 8, "Floorspace: Over 500,000 sq. ft."},
        {G::Theyr, 10, "Construction date: 1980 to 1989"},
        {G::theRegion, 3, "Census region: South"},
        {G::zone, 3, "Climate zone: Zone 3 (< 2,000 CDD and > 4,000-5,499 HDD)"},
        {G::HeatEquip, 1, "Heating equipment: Heat Pumps"},
        {G::ac, 2, "Cooling equipment: Heat Pumps"},
        {G::Fuels, 0, "Any Fuels: no restriction on the fuels used"},
        {G::Electricity, 0,
         "Electricity: used for main heating, secondary heating, cooling or water heating"},
        {G::Gas, 2, "Natural gas: used for secondary heating"},
        {G::Oil, 4, "Fuel oil: used for water heating"},
        {G::Material, 6, "Exterior wall material: Other"},
        {G::roof, 1, "Roof material: Built-Up"},
        {G::lighting, 0, "Any Lighting: no restriction on the lighting equipment"},
        {G::bulbs, 1, "Incandescent: none of the floorspace"},
        {G::bulbs, 7, "Fluorescent: 1 - 25% of floorspace"},
        {G::bulbs, 8,
         "Fluorescent: 26 - 50% of floorspace (from 25%, which counts in 1 - 25% too)"},
        {G::bulbs, 14, "Compact fluorescent: 51 - 75% of floorspace"},
        {G::bulbs, 20, "High intensity discharge: 76 - 100% of floorspace"},
        {G::bulbs, 24, "Other lighting: 51 - 75% of floorspace"},
        {G::special, 0, "Ignore Special Lighting: no restriction on special lighting measures"},
        {G::special, 5, "Special lighting: Skylights"},
        {G::DSM, 0, "Ignore Windows/DSM: no restriction on windows and demand-side measures"},
        {G::DSM, 3, "Windows/DSM: Variable Air Volume (VAV)"},
        {G::DSM, 15, "Windows/DSM: No Windows/DSM Used (none of the fourteen measures)"},
        {G::DSM, 16, "Windows/DSM: Any Windows/DSM Used (at least one of the fourteen measures)"},
    };
    for (const auto& c : cases) {
        // Names the group and index in a failure message, since the loop reports the same source
        // line for each row.
        SCOPED_TRACE(groupDef(c.group).qname().toStdString() + " " + std::to_string(c.index));
        EXPECT_EQ(boxTip(c.group, c.index), QString::fromUtf8(c.tip));
    }
}

// Visits each group from its own first to its own last index, because not each group starts at 0:
// bulbs starts at 1. Two boxes with the same tip would leave the set smaller than the count of
// boxes.
TEST(BoxTips, EveryBoxHasItsOwnTipAndACountWhenKnown) {
    QSet<QString> seen;
    int boxes = 0;
    for (const GroupDef& d : allGroups())
        for (int i = d.first; i <= d.last; ++i, ++boxes) {
            const QString tip = boxTip(d.id, i);
            SCOPED_TRACE(tip.toStdString());
            // The words must stay on one line, as a line break is what sets off the count when
            // there is one.
            EXPECT_FALSE(tip.contains(u'\n'));
            EXPECT_TRUE(tip.contains(QStringLiteral(": ")));
            seen.insert(tip);
            // A known count only adds a second line, with a comma between the thousands; the words
            // before it must not change.
            EXPECT_EQ(boxTip(d.id, i, 1184), tip + QStringLiteral("\n1,184 surveyed buildings"));
        }
    // The "Heat Pumps" of heating and of cooling, and the three fuels, differ by their words.
    EXPECT_EQ(seen.size(), boxes);
    // One building takes the singular. Zero takes the plural and is still shown, because a count
    // of 0 is known, unlike a count that was left out.
    EXPECT_EQ(boxTip(G::PBA, 3, 1), QStringLiteral("Principal activity: Food Service\n"
                                                   "1 surveyed building"));
    EXPECT_EQ(boxTip(G::PBA, 3, 0), QStringLiteral("Principal activity: Food Service\n"
                                                   "0 surveyed buildings"));
    // Indexes just outside a group's range, below the first box of bulbs and above the last of PBA
    // (14), give an empty text.
    EXPECT_EQ(boxTip(G::bulbs, 0), QString()); // no such box
    EXPECT_EQ(boxTip(G::PBA, 15), QString());
}

} // namespace
