#include "criteria/composer.h"

#include <gtest/gtest.h>

using namespace kesta;

namespace {

struct Case {
    const char* name;
    // Applied in order to default criteria. Rows such as "office" set a group's index 0 to 0
    // before ticking another box: {PBA, 0, 0} then {PBA, 7, 1} leaves the single condition PBA5 =
    // "02".
    std::vector<std::tuple<G, int, int>> ticks; // group, index, state
    const char* clause;
};

class Composer : public ::testing::TestWithParam<Case> {};

TEST_P(Composer, ShortForm) {
    Criteria b;
    for (auto [g, i, s] : GetParam().ticks)
        b.set(g, i, s);
    EXPECT_EQ(makesql(b, u"short").toStdString(), GetParam().clause);
}

const Case kCases[] = {
    {"nothing", {}, "WHERE ()"},
    {"office", {{G::PBA, 0, 0}, {G::PBA, 7, 1}}, "WHERE (((PBA5 = \"02\")))"},
    {"four groups",
     {{G::Theyr, 0, 0},
      {G::Theyr, 3, 1},
      {G::Theyr, 5, 1},
      {G::theRegion, 0, 0},
      {G::theRegion, 2, 1},
      {G::PBA, 0, 0},
      {G::PBA, 6, 1},
      {G::PBA, 7, 1},
      {G::thesize, 0, 0},
      {G::thesize, 1, 1},
      {G::thesize, 8, 1}},
     "WHERE (([yrconc5] = 3 OR [YRCONC5] = 5) AND ([region5] = \"2\") AND ((PBA5 = \"03\" OR "
     "PBA5 = \"02\")) AND ([sqftc5] = \"02\" OR [sqftc5] = \"09\"))"},
    {"fuels",
     {{G::Fuels, 0, 0}, {G::Electricity, 1, 1}, {G::Electricity, 3, 1}, {G::Gas, 0, 1}},
     "WHERE ((((elht15 = \"1\"  AND elcool5 = \"1\" )) OR ((NGht15 = \"1\"  or NGht25 = \"1\"  "
     "or NGcool5= \"1\"  or NGwatr5 = \"1\" ))))"},
    {"zones bulbs oil",
     {{G::zone, 0, 0},
      {G::zone, 1, 1},
      {G::zone, 2, 1},
      {G::lighting, 0, 0},
      {G::bulbs, 2, 1},
      {G::bulbs, 7, 1},
      {G::Fuels, 0, 0},
      {G::Oil, 4, 1}},
     "WHERE (([climate5] = \"1\" OR [CLIMATE5] = \"2\") AND ((bulbp5 between 1 and 25 OR "
     "fluorp5  between 1 and 25)) AND (((fkwatr5 = \"1\" ))))"},
};

INSTANTIATE_TEST_SUITE_P(Examples, Composer, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    // GoogleTest takes only letters, digits and underscores in a parameter name, so "four groups"
    // becomes "four_groups". The cast matters because isalnum is undefined for negative char
    // values.
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
});

TEST(ComposerLong, UnrestrictedEndsWithFromMain) {
    Criteria b;
    const QString s = makesql(b, u"long");
    EXPECT_TRUE(s.startsWith(QStringLiteral("Select sum([elbtu5]) as electot, ")));
    EXPECT_TRUE(s.endsWith(QStringLiteral("as hwExptot  FROM main ")));
    EXPECT_EQ(makesql(b, u"SHORT"), s); // only "short" in lower case selects the short form
}

} // namespace

// The texts are composed once per version of the box states, and again for none that holds
// states composed lately; every caller gets the same composition.
TEST(Composition, OncePerStateOfTheBoxes) {
    Criteria b;
    // States no other test composes.
    b.set(G::DSM, 0, 0);
    b.set(G::DSM, 13, 1);
    const std::uint64_t before = compositionsMade();
    const auto first = composition(b);
    EXPECT_EQ(compositionsMade(), before + 1);
    EXPECT_EQ(makesql(b, u"short"), first->clause);
    EXPECT_EQ(makesql(b, u"long"), first->statement);
    EXPECT_EQ(composition(b), first);
    EXPECT_EQ(compositionsMade(), before + 1);

    // A copy keeps the version and the composition.
    const Criteria copy = b;
    EXPECT_EQ(copy.version(), b.version());
    EXPECT_EQ(composition(copy), first);
    // Another state is composed once; ticking and unticking again gives new versions of the
    // first states, which take their composition.
    b.set(G::DSM, 14, 1);
    const auto second = composition(b);
    EXPECT_NE(second->clause, first->clause);
    EXPECT_EQ(compositionsMade(), before + 2);
    b.set(G::DSM, 14, 0);
    EXPECT_NE(b.version(), copy.version());
    EXPECT_EQ(composition(b), first);
    // A write that changes nothing keeps the version.
    const std::uint64_t v = b.version();
    b.set(G::DSM, 13, 1);
    EXPECT_EQ(b.version(), v);
    // Two objects holding the same states from writes of their own share the texts.
    Criteria other;
    other.set(G::DSM, 13, 1);
    other.set(G::DSM, 0, 0);
    EXPECT_EQ(composition(other), first);
    EXPECT_EQ(compositionsMade(), before + 2);
}
