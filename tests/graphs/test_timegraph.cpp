/*
 * Checks the time graph, which plots energy use by construction-date class, against sums worked
 * out separately from the fixture's records. byClass adds up the records per class, expected turns
 * those sums into one measure, and expectSeries compares the eleven results with a series of the
 * chart. The tests tick boxes and choose combo entries, let the program query and draw, then read
 * the points and legends back. The last test compares the text of the SQL statements and draws
 * nothing.
 */
#include "core/database.h"
#include "graphs/charts_fixture.h"
#include "graphs/selector.h"
#include "graphs/timegraph.h"

#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// Undivided sums for one class. The division waits for expected(), because a ratio of sums is not
// the sum of the records' ratios.
struct Totals {
    double btu[4] = {}; // electricity, gas, oil, all main fuels
    double cost[4] = {};
    double sqft = 0, adjwt = 0, nwker = 0;
};

// Totals by construction-date class 1..11 of the records that pass `keep`.
std::array<Totals, 12> byClass(const std::vector<Record>& rs,
                               const std::function<bool(const Record&)>& keep) {
    // Slot 0 stays empty so that class k sits at t[k], matching the chart's points, which count
    // from 1. A record's yr indexes the array directly and must lie within 0..11.
    std::array<Totals, 12> t{};
    for (const Record& r : rs) {
        if (!keep(r))
            continue;
        Totals& c = t[r.yr];
        for (int f = 0; f < 3; ++f) {
            c.btu[f] += r.btu[f];
            c.cost[f] += r.exp[f];
        }
        // The fourth slot comes from the record's own totals, not from adding up the three fuels
        // above.
        c.btu[3] += r.mf();
        c.cost[3] += r.cost();
        c.sqft += r.sqft;
        c.adjwt += r.adjwt;
        c.nwker += r.nwker;
    }
    return t;
}

// Gives the value a point must show. Fuel is 0..3 as in Totals, and measure follows the order of
// the five-entry list. A class without floor space counts as empty and gives 0, which also avoids
// dividing by zero.
double expected(const Totals& t, int fuel, int measure) {
    if (t.sqft == 0)
        return 0.0;
    switch (measure) {
    case 0:
        return t.btu[fuel] / t.sqft;
    case 1:
        // The divisor is scaled by 1000: a btu sum of 6000 over a weight of 3 gives 6000 / 3000 =
        // 2.
        return t.btu[fuel] / (t.adjwt * 1000);
    case 2:
        return t.btu[fuel] / (t.nwker * 1000);
    case 3:
        return t.btu[fuel];
    default:
        return t.cost[fuel] / t.sqft;
    }
}

void expectSeries(const ChartModel& g, int set, const std::array<Totals, 12>& t, int fuel,
                  int measure) {
    for (int k = 1; k <= 11; ++k) {
        const double e = expected(t[k], fuel, measure);
        // The tolerance is one part in 1e9 of the expected value. For an expected 0 it is 0 too,
        // so an empty class must read exactly 0.
        EXPECT_NEAR(g.value(set, k), e, 1e-9 * std::abs(e)) << "set " << set << " class " << k;
    }
}

const char* const kClassLabels[11] = {"1899",  "00-10", "11-19", "20-29", "30-39", "40-49",
                                      "50-59", "60-69", "70-79", "80-89", "90-92"};

TEST(TimeGraph, AllBuildingsEveryFuelAndMeasure) {
    SurveyProgram p;
    const ChartModel& g = p.st().chart(ChartId::timegraph);
    for (int k = 1; k <= 11; ++k)
        EXPECT_EQ(g.pointLabel(k), QLatin1String(kClassLabels[k - 1]));
    const auto all = byClass(p.records, [](const Record&) { return true; });
    selectCombo(p.ctx(), 0, 6);
    EXPECT_TRUE(p.st().combo(1).visible);
    EXPECT_TRUE(p.st().combo(2).visible);
    EXPECT_EQ(p.st().combo(2).entries.size(), 5);
    EXPECT_EQ(g.kind(), 6);
    EXPECT_TRUE(g.visible());
    EXPECT_FALSE(p.st().chart(ChartId::Graph1).visible());
    for (int fuel = 0; fuel < 4; ++fuel) {
        selectCombo(p.ctx(), 1, fuel);
        for (int m = 0; m < 5; ++m) {
            SCOPED_TRACE(testing::Message() << "fuel " << fuel << " measure " << m);
            // Noted after the fuel was chosen, so the single extra draw comes from the measure.
            const int draws = g.drawCount();
            selectCombo(p.ctx(), 2, m);
            EXPECT_EQ(g.drawCount(), draws + 1);
            EXPECT_EQ(g.setCount(), 1);
            EXPECT_EQ(g.legendText(1), QStringLiteral("All Activities"));
            expectSeries(g, 1, all, fuel, m);
        }
    }
    // Type 5 shows the same chart in another kind: 8 in place of 6.
    selectCombo(p.ctx(), 0, 5);
    EXPECT_EQ(g.kind(), 8);
    EXPECT_FALSE(p.st().hourglass());
}

TEST(TimeGraph, TwoActivitiesInCodeOrder) {
    SurveyProgram p;
    tickActivities(p.st().boxes, {1, 7}); // Education "14" and Office "02"
    selectCombo(p.ctx(), 0, 5);
    selectCombo(p.ctx(), 1, 1); // Natural Gas
    const ChartModel& g = p.st().chart(ChartId::timegraph);
    EXPECT_EQ(g.kind(), 8);
    EXPECT_TRUE(g.visible());
    ASSERT_EQ(g.setCount(), 2);
    // Series follow the activity code, not the box number: "02" (box 7) comes before "14" (box 1).
    EXPECT_EQ(g.legendText(1), QStringLiteral("Office"));
    EXPECT_EQ(g.legendText(2), QStringLiteral("Education"));
    const auto office = byClass(p.records, [](const Record& r) { return r.pba == u"02"; });
    const auto school = byClass(p.records, [](const Record& r) { return r.pba == u"14"; });
    expectSeries(g, 1, office, 1, 0);
    expectSeries(g, 2, school, 1, 0);
    EXPECT_EQ(g.value(2, 1), 0.0); // no schools of the first or last class
    EXPECT_EQ(g.value(2, 11), 0.0);
    // Office has a value in class 1 where Education has none, so a missing group must leave its
    // own point at 0 and not shift the later ones.
    EXPECT_GT(g.value(1, 1), 0.0);
    // TBtus Total Energy: the sums undivided.
    selectCombo(p.ctx(), 2, 3);
    expectSeries(g, 2, school, 1, 3);
}

TEST(TimeGraph, AllBuildingsNamesItsSeriesWithoutBuildingsOfTheFirstClass) {
    SurveyProgram p;
    tickActivities(p.st().boxes, {1, 7});
    selectCombo(p.ctx(), 0, 6);
    const ChartModel& g = p.st().chart(ChartId::timegraph);
    // The legend must read Office first; otherwise the check after drawTimeAll could not show that
    // an older name is replaced.
    ASSERT_EQ(g.legendText(1), QStringLiteral("Office"));
    p.st().boxes.set(G::PBA, 7, 0); // schools only: none in the first class
    // Called directly, because a redraw by graph type would draw one series per ticked activity
    // while box 1 is still ticked.
    drawTimeAll(p.ctx());
    EXPECT_EQ(g.setCount(), 1);
    EXPECT_EQ(g.legendText(1), QStringLiteral("All Activities"));
    EXPECT_EQ(g.value(1, 1), 0.0);
}

TEST(TimeGraph, ActivityWithoutRowsStaysEmpty) {
    SurveyProgram p;
    tickActivities(p.st().boxes, {7, 8}); // Office and Parking Garage (none surveyed)
    selectCombo(p.ctx(), 0, 6);
    const ChartModel& g = p.st().chart(ChartId::timegraph);
    // The number of sets follows the ticked boxes, not the rows returned, so the second set exists
    // with zeros and no name.
    ASSERT_EQ(g.setCount(), 2);
    EXPECT_EQ(g.legendText(1), QStringLiteral("Office"));
    EXPECT_EQ(g.legendText(2), QString());
    for (int k = 1; k <= 11; ++k)
        EXPECT_EQ(g.value(2, k), 0.0);
    expectSeries(g, 1, byClass(p.records, [](const Record& r) { return r.pba == u"02"; }), 0, 0);
}

TEST(TimeGraph, NoBuildingsDrawsZeros) {
    SurveyProgram p;
    // Draws the chart with real values first, so the zeros at the end show that the old points
    // were cleared.
    selectCombo(p.ctx(), 0, 6);
    p.st().boxes.set(G::Theyr, 0, 0);
    p.st().boxes.set(G::Theyr, 3, 1);
    tickActivities(p.st().boxes, {8});
    p.st().boxes.set(G::PBA, 0, 1); // all buildings of class 3 ...
    p.st().boxes.set(G::PBA, 8, 0);
    p.st().boxes.set(G::theRegion, 0, 0); // ... in no region
    p.st().boxes.set(G::theRegion, 1, 0);
    redrawSelectedChart(p.ctx());
    const ChartModel& g = p.st().chart(ChartId::timegraph);
    EXPECT_TRUE(p.user().prompts.empty());
    // An invalid clause is a failing query: every point stays 0.
    for (int k = 1; k <= 11; ++k)
        EXPECT_EQ(g.value(1, k), 0.0);
}

// A construction-date class far beyond any integer names no point: that group is left out of
// both charts by construction date, and the other classes are drawn as before.
TEST(TimeGraph, ClassesBeyondEveryIntegerAreLeftOut) {
    // The first two values exceed even a 64-bit integer; -5e9 fits in 64 bits but not in 32.
    for (double huge : {1e30, 99999999999999999999.0, -5e9}) {
        SCOPED_TRACE(huge);
        SurveyProgram p;
        {
            // The block ends the life of this database handle before the program runs its chart
            // queries.
            Database db = Database::openFile(p.program->folder.file(QStringLiteral("kesta.mdb")));
            db.exec(QStringLiteral("update main set [yrconc5] = ? where rowid = 1"), {huge});
        }
        // The altered row is the first record, so the expected sums are built from all the others.
        std::vector<Record> rest(p.records.begin() + 1, p.records.end());
        selectCombo(p.ctx(), 0, 6);
        const ChartModel& g = p.st().chart(ChartId::timegraph);
        expectSeries(g, 1, byClass(rest, [](const Record&) { return true; }), 0, 0);
        tickActivities(p.st().boxes, {7});
        redrawSelectedChart(p.ctx());
        expectSeries(g, 1, byClass(rest, [](const Record& r) { return r.pba == u"02"; }), 0, 0);

        const ChartModel& split = p.st().chart(ChartId::Graph2);
        const int draws = split.drawCount();
        selectCombo(p.ctx(), 0, 4); // by vintage
        EXPECT_EQ(split.drawCount(), draws + 1);
        // Qt's default number format would write these classes as 1e+30, 1e+20 and -5e+09, so "e+"
        // in a legend would betray a point made for the group.
        for (int i = 1; i <= split.pointCount(); ++i)
            EXPECT_FALSE(split.legendText(i).contains(QStringLiteral("e+"))) << i;
        EXPECT_TRUE(p.user().prompts.empty());
    }
}

TEST(TimeGraph, Statements) {
    // The empty clause leaves two spaces before GROUP, one from each side of its place.
    EXPECT_EQ(timeAllStatement(0, {}),
              QStringLiteral("Select sum([elbtu5]) as electot, sum([ngbtu5]) as ngtot, "
                             "sum([fkbtu5]) as fktot, sum([stbtu5]) as sttot, sum([hwbtu5]) as "
                             "hwtot, sum([mfbtu5]) as mftot, sum([sqft5]) as sqfttot, "
                             "sum([nwker5]) as nwkertot, sum([adjwt5]) as wttot, sum([n]) as "
                             "nblds, [yrconc5] from Main  GROUP by [yrconc5]"));
    // Measure 4 sums the cost column elexp under the same alias, electot, that measure 0 gives to
    // elbtu5, so the result's column names do not depend on the measure.
    EXPECT_TRUE(timeByActivityStatement(4, QStringLiteral("WHERE (x)"))
                    .startsWith(QStringLiteral("Select [pba5], sum([elexp]) as electot, ")));
    EXPECT_TRUE(timeByActivityStatement(4, QStringLiteral("WHERE (x)"))
                    .endsWith(QStringLiteral(
                        "from Main WHERE (x) GROUP by [yrconc5], [pba5] Order by [pba5]")));
}

} // namespace
