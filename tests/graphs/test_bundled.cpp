// The charts on the database the build ships; skipped while its survey table is empty.

#include "core/database.h"
#include "graphs/charts_fixture.h"
#include "graphs/selector.h"

#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// Each test gets a fresh program and its own handle on the database. Members are destroyed in
// reverse order of declaration, so the database opened from the program's context goes before the
// program does.
class Bundled : public ::testing::Test {
protected:
    void SetUp() override {
        p = std::make_unique<Program>();
        db = std::make_unique<Database>(Database::open(p->ctx));
        // GTEST_SKIP returns from SetUp at once, so the charts are not prepared and the test body
        // does not run.
        if (db->snapshot(QStringLiteral("Select count(*) as c from main")).number(u"c") == 0)
            GTEST_SKIP() << "the bundled survey table is empty";
        prepareCharts(p->ctx);
    }
    double scalar(const QString& sql) { return db->snapshot(sql).number(u"v"); }
    std::unique_ptr<Program> p;
    std::unique_ptr<Database> db;
};

// Adds the bars of the first set; points count from 1, and a chart without points gives 0.
double sumOfBars(const ChartModel& g) {
    double s = 0;
    for (int i = 1; i <= g.pointCount(); ++i)
        s += g.value(1, i);
    return s;
}

TEST_F(Bundled, DistributionsAddUpToTheNation) {
    const double buildings = scalar(QStringLiteral("Select sum(adjwt5) as v from main"));
    const double sqft = scalar(QStringLiteral("Select sum(sqft5) as v from main"));
    const ChartModel& g = p->st.chart(ChartId::Graph2);
    // Each pass leaves the measure list at 1, yet the next one expects floor space again, so
    // choosing a type must bring back its first measure.
    for (int type : {2, 3, 4}) {
        SCOPED_TRACE(type);
        selectCombo(p->ctx, 0, type);
        // The bars are in millions of square feet, hence the division; the tolerance is one part
        // in a million of the expected sum.
        EXPECT_NEAR(sumOfBars(g), sqft / 1e6, 1e-6 * sqft / 1e6);
        selectCombo(p->ctx, 2, 1);
        EXPECT_NEAR(sumOfBars(g), buildings, 1e-6 * buildings);
        for (int i = 1; i <= g.pointCount(); ++i)
            EXPECT_FALSE(g.legendText(i).isEmpty()) << i;
    }
    // The chart still holds the last type of the loop, 4, with its 11 classes.
    EXPECT_EQ(g.pointCount(), 11);
    EXPECT_TRUE(p->user.prompts.empty());
}

TEST_F(Bundled, ConstructionDateTotals) {
    selectCombo(p->ctx, 0, 6);
    selectCombo(p->ctx, 1, 3);
    selectCombo(p->ctx, 2, 3); // TBtus Total Energy: the sums undivided
    const ChartModel& g = p->st.chart(ChartId::timegraph);
    double total = 0;
    for (int k = 1; k <= 11; ++k)
        total += g.value(1, k);
    const double mf = scalar(QStringLiteral("Select sum(mfbtu5) as v from main"));
    EXPECT_NEAR(total, mf, 1e-9 * mf);
    // Ticked as 7 then 1, yet Office comes first below: the sets do not follow the order of
    // ticking. The ticks reach the chart with the redraw.
    tickActivities(p->st.boxes, {7, 1});
    redrawSelectedChart(p->ctx);
    EXPECT_EQ(g.setCount(), 2);
    EXPECT_EQ(g.legendText(1), QStringLiteral("Office"));
    EXPECT_EQ(g.legendText(2), QStringLiteral("Education"));
}

TEST_F(Bundled, ComparisonAndFuelSplitDraw) {
    selectCombo(p->ctx, 0, 0);
    EXPECT_EQ(p->st.chart(ChartId::Graph1).value(1, 1), 38.31);
    selectCombo(p->ctx, 0, 1);
    EXPECT_EQ(p->st.chart(ChartId::Graph2).pointCount(), 4);
}

} // namespace
