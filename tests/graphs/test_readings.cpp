// What a reader finds on each chart besides its bars and lines: the texts under the bars, the
// title of the value axis, the construction-date charts' titles, the classes without buildings
// and the tips over bars and points.
#include "core/chart.h"
#include "graphs/charts_fixture.h"
#include "graphs/pointtip.h"

#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// Builds the expected lists from plain literals, so that they compare directly with the
// QStringList a chart returns.
QStringList strings(std::initializer_list<const char*> l) {
    QStringList out;
    for (const char* s : l)
        out << QString::fromUtf8(s);
    return out;
}

// The construction-date charts' eleven classes, in point order. They are not the vintage bars'
// texts: here the second and third read "00-10" and "11-19", there "00-09" and "10-19".
const QStringList kClasses = strings({"1899", "00-10", "11-19", "20-29", "30-39", "40-49", "50-59",
                                      "60-69", "70-79", "80-89", "90-92"});

// GoogleTest creates a new fixture for each test, so selections and ticked boxes never carry over
// from one test to the next.
struct Readings : ::testing::Test {
    SurveyProgram p;
    // Returns a reference to the live model, so a chart fetched once shows the effect of later
    // selections too.
    const ChartModel& chart(ChartId id) { return p.st().chart(id); }
};

// The bars run in pairs, base before case, for each of the four fuels. Changing the measure must
// alter only the axis title, never these names.
TEST_F(Readings, ComparisonNamesItsBarsAndTheUnitOfEachMeasure) {
    const char* const units[5] = {"Thousand Btu per sq ft", "Million Btu per building",
                                  "Million Btu per worker", "Trillion Btu", "Dollars per sq ft"};
    for (int m = 0; m < 5; ++m) {
        SCOPED_TRACE(m);
        selectCombo(p.ctx(), 2, m);
        const ChartModel& g = chart(ChartId::Graph1);
        EXPECT_EQ(g.categories(), strings({"Base Elec.", "Case Elec.", "Base Gas", "Case Gas",
                                           "Base Oil", "Case Oil", "Base Steam", "Case Steam"}));
        EXPECT_EQ(g.axisTitle(), QLatin1String(units[m]));
    }
}

// Bars without a point label take their category from the legend. The test checks both halves: the
// labels are empty, and category i - 1 equals legend text i, as points count from 1 and the list
// from 0.
TEST_F(Readings, DistributionsNameTheirBarsByTheirLegends) {
    struct Case {
        int type;
        QStringList categories;
    };
    // The fixture has offices, education and warehouses over every region and most classes.
    const Case cases[] = {
        {1, strings({"Electricity", "Natural Gas", "Fuel Oil", "District Steam"})},
        {2, strings({"Office", "Warehouse", "Education"})},
        {3, strings({"Northeast", "Midwest", "South", "West"})},
        {4, strings({"1899", "00-09", "10-19", "20-29", "30-39", "40-49", "50-59", "60-69", "70-79",
                     "80-89", "90-92"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        selectCombo(p.ctx(), 0, c.type);
        const ChartModel& g = chart(ChartId::Graph2);
        EXPECT_EQ(g.categories(), c.categories);
        // The texts under the bars are the legend's: the point labels stay as they were.
        for (int i = 1; i <= g.pointCount(); ++i) {
            EXPECT_TRUE(g.pointLabel(i).isEmpty());
            EXPECT_EQ(g.legendText(i), c.categories.at(i - 1));
        }
    }
}

TEST_F(Readings, EveryDistributionMeasureTitlesTheValueAxisWithItsUnit) {
    const std::pair<const char*, const char*> measures[] = {
        {"Total Sq. Ft.", "Million sq ft"},
        {"Number of Buildings", "Buildings"},
        {"Average Building Size", "Sq ft per building"},
        {"KBtus Per SqFt", "Thousand Btu per sq ft"},
        {"MBtus Per Bld", "Million Btu per building"},
        {"MBtus Per Worker", "Million Btu per worker"},
        {"TBtus Total Energy", "Trillion Btu"},
        {"Energy Cost Per SqFt", "Dollars per sq ft"},
    };
    selectCombo(p.ctx(), 0, 3);
    ASSERT_EQ(p.st().combo(2).entries.size(), 8);
    for (int m = 0; m < 8; ++m) {
        // Confirms the entry before choosing it by index, so a reordered combo fails here and not
        // as a puzzling wrong unit.
        ASSERT_EQ(p.st().combo(2).entries.at(m), QLatin1String(measures[m].first));
        selectCombo(p.ctx(), 2, m);
        EXPECT_EQ(chart(ChartId::Graph2).axisTitle(), QLatin1String(measures[m].second))
            << measures[m].first;
    }
    // The last measure chosen was in dollars, so this also shows that the split sets its own unit
    // and does not keep the one before.
    selectCombo(p.ctx(), 0, 1); // the fuel split
    EXPECT_EQ(chart(ChartId::Graph2).axisTitle(), QStringLiteral("Thousand Btu per sq ft"));
}

TEST_F(Readings, ConstructionDateChartsNameTheFuelAndTheMeasure) {
    struct Case {
        int type, fuel, measure;
        const char* title;
        const char* axis;
    };
    // Each row gives the graph type, then the entries of combo 1 (fuel) and combo 2 (measure).
    // Types 5 and 6 follow the same title pattern: fuel, "by Construction Date", measure in
    // brackets.
    const Case cases[] = {
        {5, 0, 0, "Electricity by Construction Date (KBtus Per SqFt)", "Thousand Btu per sq ft"},
        {6, 1, 1, "Natural Gas by Construction Date (Mbtus Per Bld)", "Million Btu per building"},
        {6, 2, 2, "Fuel Oil by Construction Date (MBtus Per Worker)", "Million Btu per worker"},
        // The total is drawn as summed, in thousand Btu, whatever the entry says.
        {5, 3, 3, "All Main Fuels by Construction Date (TBtus Total Energy)", "Thousand Btu"},
        {6, 3, 4, "All Main Fuels by Construction Date (Energy Cost Per SqFt)",
         "Dollars per sq ft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The type goes first because the entries offered for the measure depend on it.
        selectCombo(p.ctx(), 0, c.type);
        selectCombo(p.ctx(), 1, c.fuel);
        selectCombo(p.ctx(), 2, c.measure);
        const ChartModel& g = chart(ChartId::timegraph);
        EXPECT_EQ(g.title(), QLatin1String(c.title));
        EXPECT_EQ(g.axisTitle(), QLatin1String(c.axis));
        EXPECT_EQ(g.categories(), kClasses);
    }
    // By activity the same title; the legend names the activities.
    tickActivities(p.st().boxes, {1, 7});
    // Only the fuel changes. Type 6 and measure 4 remain from the last case above, which is why
    // the title still names the energy cost. The two ticked activities give one set each.
    selectCombo(p.ctx(), 1, 0);
    EXPECT_EQ(chart(ChartId::timegraph).title(),
              QStringLiteral("Electricity by Construction Date (Energy Cost Per SqFt)"));
    EXPECT_EQ(chart(ChartId::timegraph).setCount(), 2);
}

TEST_F(Readings, ClassesWithoutBuildingsHoldNoDataButStillShowZero) {
    // Education has no buildings of the oldest and the newest class.
    tickActivities(p.st().boxes, {1});
    selectCombo(p.ctx(), 0, 6);
    const ChartModel& g = chart(ChartId::timegraph);
    ASSERT_EQ(g.setCount(), 1);
    for (int k = 1; k <= 11; ++k) {
        SCOPED_TRACE(k);
        const bool empty = k == 1 || k == 11;
        // A class without buildings is marked as having no value, yet value() still returns 0.0.
        // Code that must tell "none" from a true zero has to ask hasValue.
        EXPECT_EQ(g.hasValue(1, k), !empty);
        if (empty) {
            EXPECT_EQ(g.value(1, k), 0.0);
        } else {
            EXPECT_GT(g.value(1, k), 0.0);
        }
    }
    // All buildings next: every class has buildings again, none is left marked.
    tickActivities(p.st().boxes, {});
    p.st().boxes.set(G::PBA, 0, 1);
    // Choosing a fuel redraws with the new boxes. The marks set at points 1 and 11 by the draw
    // before must be cleared by this one.
    selectCombo(p.ctx(), 1, 1);
    for (int k = 1; k <= 11; ++k)
        EXPECT_TRUE(g.hasValue(1, k)) << k;
}

TEST(ChartTips, NameTheCategoryTheSeriesAndTheValueWithItsUnit) {
    // A model filled by hand, so the tips are tested without a survey or a database.
    ChartModel m(QStringLiteral("timegraph"), 6, 0, 0, 5895, 4080);
    m.setPointCount(3);
    m.setSetCount(2);
    const char* const labels[3] = {"1899", "00-10", "11-19"};
    for (int p = 1; p <= 3; ++p) {
        m.setCurrentPoint(p);
        m.setPointLabel(QLatin1String(labels[p - 1]));
    }
    // With several sets, the legend text at point s names set s: point 1 holds the name of the
    // first set, point 2 that of the second.
    m.setCurrentPoint(1);
    m.setLegendText(QStringLiteral("Office"));
    m.setCurrentPoint(2);
    m.setLegendText(QStringLiteral("Education"));
    m.setAxisTitle(QStringLiteral("Thousand Btu per sq ft"));
    // Chosen to reach each number format: 12345.678 shows no decimals, 42.25 one and 0.5 two,
    // while 0.0125 needs three and appears as 0.013.
    const double values[2][3] = {{12345.678, 42.25, 0.5}, {0.0, 7.0, 0.0125}};
    for (int s = 1; s <= 2; ++s)
        for (int p = 1; p <= 3; ++p) {
            // setValue writes to the current set and point, so both have to be set before each
            // value.
            m.setCurrentSet(s);
            m.setCurrentPoint(p);
            m.setValue(values[s - 1][p - 1]);
        }
    m.setCurrentSet(2);
    m.setCurrentPoint(1);
    // This point held 0.0 before. Once cleared its tip must say "no buildings" instead of showing
    // a zero.
    m.clearValue();
    EXPECT_EQ(pointTip(m, 1, 1), QStringLiteral("Office, 1899: 12,346 Thousand Btu per sq ft"));
    EXPECT_EQ(pointTip(m, 1, 2), QStringLiteral("Office, 00-10: 42.3 Thousand Btu per sq ft"));
    EXPECT_EQ(pointTip(m, 1, 3), QStringLiteral("Office, 11-19: 0.50 Thousand Btu per sq ft"));
    EXPECT_EQ(pointTip(m, 2, 1), QStringLiteral("Education, 1899: no buildings"));
    EXPECT_EQ(pointTip(m, 2, 3), QStringLiteral("Education, 11-19: 0.013 Thousand Btu per sq ft"));

    // Bars are one series: the tip names the bar alone; a bar without a label its legend.
    ChartModel bars(QStringLiteral("Graph2"), 3, 0, 0, 5895, 4080);
    bars.setPointCount(2);
    bars.setCurrentPoint(1);
    bars.setLegendText(QStringLiteral("Office"));
    // The format goes by size regardless of sign, so -1500 gets its separator and no decimals. No
    // axis title is set on this model, so the tip ends after the number.
    bars.setValue(-1500);
    bars.setCurrentPoint(2);
    bars.setPointLabel(QStringLiteral("Case Gas"));
    // Must not appear anywhere: a point label takes precedence over the legend, both in
    // categories() and in the tip.
    bars.setLegendText(QStringLiteral("unused"));
    bars.setValue(0);
    EXPECT_EQ(bars.categories(), strings({"Office", "Case Gas"}));
    EXPECT_EQ(pointTip(bars, 1, 1), QStringLiteral("Office: -1,500"));
    // A zero that was really set is shown as a number, unlike the cleared point above.
    EXPECT_EQ(pointTip(bars, 1, 2), QStringLiteral("Case Gas: 0.00"));
}

} // namespace
