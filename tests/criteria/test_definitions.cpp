// The activity definitions shown on a right-button release over an activity box.

#include "criteria/definitions.h"
#include "criteria/rules.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// One row per activity checked in detail. The three text fragments are matched separately against
// the opening, the middle and the end, so a row need not repeat the whole definition.
struct DefinitionCase {
    // Serves three times: as the box within G::PBA, as the argument of definitionText, and as the
    // name of the test instance.
    int index;
    const char* title;
    const char* starts;   // the exact opening
    const char* contains; // a line of the included kinds, with its line break
    const char* ends;     // the end of the text
};

class Definition : public ::testing::TestWithParam<DefinitionCase> {};

TEST_P(Definition, RightReleaseShowsItWithoutChangingTheBox) {
    const DefinitionCase& c = GetParam();
    Program p(QString{});
    // A marker caption set by the test itself, so that any rewriting of it during the release
    // shows up in the last check.
    p.st.setTabCaption(0, QStringLiteral("unchanged"));
    // Read before the release instead of assumed, so the test does not depend on which boxes start
    // out ticked.
    const int before = p.st.boxes.state(G::PBA, c.index);
    boxReleased(p.ctx, G::PBA, c.index, Qt::RightButton, Qt::NoModifier);

    // An assertion that ends the test here, because the next line indexes the first prompt and
    // would read past an empty list.
    ASSERT_EQ(p.user.prompts.size(), 1u);
    const auto& m = p.user.prompts[0];
    EXPECT_EQ(m.kind, QStringLiteral("message"));
    EXPECT_EQ(m.icon, User::Icon::None);
    EXPECT_EQ(m.title.toStdString(), c.title);
    // Ties the message to definitionText, so the fragment checks below hold for the function's own
    // result as well.
    EXPECT_EQ(m.text, definitionText(c.index));
    EXPECT_TRUE(m.text.startsWith(QLatin1String(c.starts))) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains(QLatin1String(c.contains))) << m.text.toStdString();
    EXPECT_TRUE(m.text.endsWith(QLatin1String(c.ends))) << m.text.toStdString();
    // No rule ran: the box and the tab marker are as they were.
    EXPECT_EQ(p.st.boxes.state(G::PBA, c.index), before);
    EXPECT_EQ(p.st.tabCaption(0), QStringLiteral("unchanged"));
}

// Adjacent literals join into one string, so only the commas separate the fields: a dropped comma
// would still compile but merge two of them. The activities without a row here are covered by the
// loop over all indexes further down.
const DefinitionCase kDefinitionCases[] = {
    // "Any Activity": the general text, no list of kinds
    {0, "Building Definition - Any Activity", "Types of Buildings\r\n",
     "Buildings were classified according to principal activity, which was the primary "
     "business, commerce, or function",
     " at some time during the year.\r\n"},
    // sub-headings with their members indented further
    {7, "Building Definition - Office",
     "Office: refers to buildings used for general office space, professional offices, and "
     "administrative offices.",
     "\r\n     Financial Office Building:\r\n          Bank\r\n          Brokerage firm\r\n",
     "          Mixed professional\r\n"},
    // a closing note
    {12, "Building Definition - Warehouse and Storage",
     "Warehouse and Storage: refers to buildings used to store goods, manufactured products, "
     "merchandise,",
     "     Refrigerated storage\r\n     Nonrefrigerated Warehouse\r\n",
     "Refrigerated and nonrefrigerated warehouses are combined under the 'Warehouse' "
     "category.\r\n"},
    {1, "Building Definition - Education",
     "Education: refers to buildings used for academic or technical classroom instruction. "
     "This category includes the following:",
     "     Other activities that occur on school campuses are reported separately:\r\n",
     "Student Union (see Public Assembly)\r\n"},
    {5, "Building Definition - Lodging",
     "Lodging: refers to buildings used to offer multiple accommodations for short-term or "
     "long-term residents",
     "     Long-Term Residence:\r\n",
     "(Skilled nursing homes are included in the 'Lodging' "
     "category\r\n"},
    {9, "Building Definition - Public Assembly",
     "Public Assembly: refers to buildings in which people gather, in private or public meeting "
     "halls, for social or recreational activities, (In previous surveys, Public Assembly has "
     "been classified under Assembly.)",
     "     Other Enclosed Assembly Building:\r\n", "          Stadium"},
    {14, "Building Definition - Vacant",
     "Vacant: refers to commercial buildings in which more floorspace was vacant than was used "
     "for any single",
     "commercial activity (as defined above) at the time of interview. Thus a vacant building "
     "may have some",
     "occupied floorspace.    \r\n"},
};

// The index alone names each instance, as in "7" for Office, so no two rows may share one:
// googletest requires unique parameter names.
INSTANTIATE_TEST_SUITE_P(Cases, Definition, ::testing::ValuesIn(kDefinitionCases),
                         [](const auto& info) { return std::to_string(info.param.index); });

TEST(Definitions, EveryActivityHasOneAndOnlyPublicAssemblyLacksTheFinalBreak) {
    for (int i = 0; i <= 14; ++i) {
        const QString t = definitionText(i);
        EXPECT_GT(t.size(), 60) << i;
        // Compares two truth values, so it fails both when index 9 gains a final break and when
        // another index loses its own.
        EXPECT_EQ(t.endsWith(QStringLiteral("\r\n")), i != 9) << i;
        // Equal counts mean that no line feed stands without its carriage return: "a\r\nb\n" would
        // count 2 against 1 and fail.
        EXPECT_EQ(t.count(QLatin1Char('\n')), t.count(QStringLiteral("\r\n"))) << i;
    }
    // Just outside the range on either side the result is empty; QString's comparison does not
    // tell a null string from an empty one.
    EXPECT_EQ(definitionText(15), QString());
    EXPECT_EQ(definitionText(-1), QString());
}

TEST(Definitions, OtherButtonsKeepTheCriteriaRule) {
    Program p(QString{});
    p.st.setTab1Front(0);
    // Ticked by hand, since the test calls the release handler directly with no widget to change
    // the state first.
    p.st.boxes.set(G::PBA, 7, 1);
    boxReleased(p.ctx, G::PBA, 7, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(p.user.prompts.empty());
    EXPECT_EQ(p.st.boxes.state(G::PBA, 0), 0);
}

} // namespace
