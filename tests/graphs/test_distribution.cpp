/*
 * Checks the distribution charts: a graph type picked in combo 0 and a measure picked in combo 2
 * must fill Graph2 with one bar per group of buildings. The main test sums the fixture's records
 * per group in plain C++ and compares each bar with the result, so the database path is held
 * against independent arithmetic. The others cover the statement text, the fuel split read from
 * grid cells, and edge cases such as a single group, a Null sum or a missing database. Each test
 * builds its own SurveyProgram, and draw counts and prompts add up within it, so the order of
 * selections matters.
 */
#include "core/numfmt.h"
#include "graphs/charts_fixture.h"
#include "graphs/distribution.h"
#include "graphs/selector.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <map>

using namespace kesta;
using namespace kesta::test;

namespace {

// Totals of one group of records. The zero defaults matter because the map creates an entry on
// first use and adds to it at once.
struct Sums {
    double sqft = 0, adjwt = 0, nwker = 0, mf = 0, cost = 0;
};

// The expected bar value of a measure, from sums worked out without SQL.
double expected(const QString& measure, const Sums& s) {
    // Bars show millions: 2,500,000 square feet gives 2.5.
    if (measure == QLatin1String("Total Sq. Ft."))
        return s.sqft / 1e6;
    if (measure == QLatin1String("Number of Buildings"))
        return s.adjwt;
    if (measure == QLatin1String("Average Building Size"))
        return s.sqft / s.adjwt;
    if (measure == QLatin1String("KBtus Per SqFt"))
        return s.mf / s.sqft;
    // mf counts thousand Btu, so the 1000 converts to million Btu: 5,000,000 over 10 buildings is
    // 500,000 thousand, or 500 million, per building.
    if (measure == QLatin1String("MBtus Per Bld"))
        return s.mf / s.adjwt / 1000;
    if (measure == QLatin1String("MBtus Per Worker"))
        return s.mf / s.nwker / 1000;
    // 1e9 thousand Btu make one trillion Btu.
    if (measure == QLatin1String("TBtus Total Energy"))
        return s.mf / 1e9;
    // Reached by every name not matched above, so a new measure needs its own branch or it is
    // compared with energy cost per square foot.
    return s.cost / s.sqft;
}

// In the order of the entries of combo 2, because the test passes the index straight to
// selectCombo.
const char* const kMeasures[] = {
    "Total Sq. Ft.", "Number of Buildings", "Average Building Size", "KBtus Per SqFt",
    "MBtus Per Bld", "MBtus Per Worker",    "TBtus Total Energy",    "Energy Cost Per SqFt"};
// Title endings, parallel to kMeasures. Each starts with a space because it is appended directly
// to the heading.
const char* const kUnits[] = {
    " (Million SqFt)",  " (No. of Blds.)",     " (Avg. Size of Blds.)", " (KBtus Per SqFt)",
    " (MBtus Per Bld)", " (MBtus Per Worker)", " (TBtus Total Energy)", " (Energy Cost Per SqFt)"};

struct Kind {
    int type; // graph-type index
    const char* heading;
    // The map compares keys as text, so numeric codes need equal width: "02" sorts before "10",
    // whereas "2" would sort after it.
    std::function<QString(const Record&)> key; // sortable like the grouped column
    std::function<QString(const QString&)> label;
};

// Takes "1" to "4" and does not check the range: "3" reads index 2, "South".
QString regionLabel(const QString& k) {
    const char* l[] = {"Northeast", "Midwest", "South", "West"};
    return QLatin1String(l[k.toInt() - 1]);
}
// Takes "01" to "11". toInt reads base 10, so the leading zero does no harm: "02" gives index 1,
// "00-09".
QString vintageLabel(const QString& k) {
    const char* l[] = {"1899",  "00-09", "10-19", "20-29", "30-39", "40-49",
                       "50-59", "60-69", "70-79", "80-89", "90-92"};
    return QLatin1String(l[k.toInt() - 1]);
}
QString pbaLabel(const QString& k) {
    const std::map<QString, QString> m = {{QStringLiteral("02"), QStringLiteral("Office")},
                                          {QStringLiteral("05"), QStringLiteral("Warehouse")},
                                          {QStringLiteral("14"), QStringLiteral("Education")}};
    // at() throws on an unknown code, so a new activity in the fixture fails the test until it
    // gets a label here.
    return m.at(k);
}

// Type 1, the fuel split, is absent because it does not group records; it has its own test below.
const Kind kKinds[] = {
    {2, "Distribution by Principal Building Activity", [](const Record& r) { return r.pba; },
     pbaLabel},
    {3, "Distribution by Census Region", [](const Record& r) { return QString::number(r.region); },
     regionLabel},
    {4, "Distribution by Construction Date",
     [](const Record& r) { return QStringLiteral("%1").arg(r.yr, 2, 10, QLatin1Char('0')); },
     [](const QString& k) { return vintageLabel(k); }},
};

TEST(Distribution, EveryKindAndMeasureAgainstArithmetic) {
    SurveyProgram p;
    const ChartModel& g = p.st().chart(ChartId::Graph2);
    for (const Kind& kind : kKinds) {
        selectCombo(p.ctx(), 0, kind.type);
        std::map<QString, Sums> groups; // ordered by key, as the bars are
        for (const Record& r : p.records) {
            Sums& s = groups[kind.key(r)];
            s.sqft += r.sqft;
            s.adjwt += r.adjwt;
            s.nwker += r.nwker;
            s.mf += r.mf();
            s.cost += r.cost();
        }
        for (int m = 0; m < 8; ++m) {
            SCOPED_TRACE(std::string(kind.heading) + " / " + kMeasures[m]);
            // Read before each choice, so that the check after it proves exactly one redraw per
            // measure.
            const int draws = g.drawCount();
            selectCombo(p.ctx(), 2, m);
            EXPECT_EQ(g.drawCount(), draws + 1);
            EXPECT_TRUE(g.visible());
            EXPECT_FALSE(p.st().chart(ChartId::Graph1).visible());
            EXPECT_FALSE(p.st().chart(ChartId::timegraph).visible());
            EXPECT_EQ(g.title(), QLatin1String(kind.heading) + QLatin1String(kUnits[m]));
            EXPECT_EQ(g.kind(), 3);
            // Stops here on a mismatch, since the loop below would otherwise ask for bars the
            // chart does not have.
            ASSERT_EQ(g.pointCount(), static_cast<int>(groups.size()));
            int i = 1;
            for (const auto& [key, sums] : groups) {
                EXPECT_EQ(g.legendText(i), kind.label(key)) << i;
                // The tolerance is relative, since the database may add the same numbers in
                // another order: a bar of 250 may be off by 2.5e-7.
                EXPECT_NEAR(g.value(1, i), expected(QLatin1String(kMeasures[m]), sums),
                            1e-9 * std::abs(expected(QLatin1String(kMeasures[m]), sums)))
                    << i;
                EXPECT_EQ(g.colour(i), i);
                ++i;
            }
        }
    }
    EXPECT_TRUE(p.user().prompts.empty());
}

// Ticking regions 2 and 4 must leave two bars, numbered afresh from 1, so region 4 is point 2 and
// not point 4.
TEST(Distribution, RegionRestrictedByCriteria) {
    SurveyProgram p;
    p.st().boxes.set(G::theRegion, 0, 0);
    p.st().boxes.set(G::theRegion, 2, 1);
    p.st().boxes.set(G::theRegion, 4, 1);
    selectCombo(p.ctx(), 0, 3);
    const ChartModel& g = p.st().chart(ChartId::Graph2);
    ASSERT_EQ(g.pointCount(), 2);
    EXPECT_EQ(g.legendText(1), QStringLiteral("Midwest"));
    EXPECT_EQ(g.legendText(2), QStringLiteral("West"));
    double sqft = 0;
    for (const Record& r : p.records)
        if (r.region == 4)
            sqft += r.sqft;
    // No measure was picked, so the bar holds the starting one, floorspace in millions.
    EXPECT_DOUBLE_EQ(g.value(1, 2), sqft / 1e6);
}

TEST(Distribution, StatementText) {
    // Empty criteria leave two spaces before "Group by"; the comparison is exact, so they count.
    EXPECT_EQ(distributionStatement(QStringLiteral("PBA5"), QStringLiteral("Total Sq. Ft."), {}),
              QStringLiteral("Select [PBA5], sum([sqft5]) as nblds from Main  Group by [PBA5]"));
    // A ratio measure fetches its two sums, as nblds and e, and leaves the division to be done
    // outside the SQL.
    EXPECT_EQ(distributionStatement(QStringLiteral("Region5"), QStringLiteral("KBtus Per SqFt"),
                                    QStringLiteral("WHERE (((PBA5 = \"02\")))")),
              QStringLiteral("Select [Region5], sum([sqft5]) as nblds, sum([mfbtu5]) as e from "
                             "Main WHERE (((PBA5 = \"02\"))) Group by [Region5]"));
    // Names match by case: "Mbtus" is not the "MBtus" of the list, and an unknown measure throws
    // instead of giving a statement.
    EXPECT_THROW(distributionStatement(QStringLiteral("PBA5"), QStringLiteral("Mbtus Per Bld"), {}),
                 Error);
}

TEST(Distribution, FuelSplitReadsTheConsumptionGrid) {
    // The four cells cover a thousands separator, a missing leading zero, an empty cell and text
    // that is no number; the last two must draw as 0.
    SurveyProgram p;
    const QString cells[4] = {QStringLiteral("1,234.50"), QStringLiteral(".75"), QString(),
                              QStringLiteral("n/a")};
    // The fuels stand in rows 2 to 5 of column 3, so cells[0] goes to row 2, Electricity.
    for (int r = 0; r < 4; ++r)
        p.st().grid(0).setCell(r + 2, 3, cells[r]);
    p.st().boxes.set(G::PBA, 0, 0); // criteria play no part
    p.st().boxes.set(G::PBA, 7, 1);
    selectCombo(p.ctx(), 0, 1);
    const ChartModel& g = p.st().chart(ChartId::Graph2);
    EXPECT_EQ(g.pointCount(), 4);
    EXPECT_EQ(g.title(), QStringLiteral("Energy Intensity by Fuel Type (K Btus/ SqFt)"));
    const double values[4] = {1234.5, 0.75, 0, 0};
    const char* legends[4] = {"Electricity", "Natural Gas", "Fuel Oil", "District Steam"};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_DOUBLE_EQ(g.value(1, i), values[i - 1]);
        EXPECT_EQ(g.legendText(i), QLatin1String(legends[i - 1]));
        EXPECT_EQ(g.colour(i), i + 8); // the prepared colours
    }
    EXPECT_TRUE(g.visible());
    EXPECT_FALSE(p.st().combo(1).visible);
    EXPECT_FALSE(p.st().combo(2).visible);
    // A following redraw after a shown set draws the split again.
    const int draws = g.drawCount();
    redrawSelectedChart(p.ctx());
    EXPECT_EQ(g.drawCount(), draws + 1);
    EXPECT_EQ(g.title(), QStringLiteral("Energy Intensity by Fuel Type (K Btus/ SqFt)"));
}

const char* const kInappropriate =
    "The graph type you have selected is not appropriate for the current set of buildings (you "
    "may be trying to show a distribution where there is only one dimension).\r\n\r\nThe "
    "Comparison graphic will be automatically displayed to avoid confusion.";

TEST(Distribution, OneActivityFallsBackToTheComparison) {
    SurveyProgram p;
    tickActivities(p.st().boxes, {7}); // Office
    // A baseline, as the chart may have been drawn before. The later check asks only for more
    // draws, not for an exact number.
    const int comparisons = p.st().chart(ChartId::Graph1).drawCount();
    selectCombo(p.ctx(), 0, 2);
    ASSERT_EQ(p.user().prompts.size(), 1u);
    EXPECT_EQ(p.user().prompts[0].title, QStringLiteral("Inappropriate Graphic"));
    EXPECT_EQ(p.user().prompts[0].text, QLatin1String(kInappropriate));
    EXPECT_EQ(p.st().combo(0).selected, 0);
    // Falling back also refills combo 2 with the comparison's five measures in place of a
    // distribution's eight.
    EXPECT_EQ(p.st().combo(2).entries.size(), 5);
    EXPECT_EQ(p.st().combo(2).entries.at(0), QStringLiteral("KBtus Per SqFt"));
    EXPECT_TRUE(p.st().combo(2).visible);
    EXPECT_FALSE(p.st().combo(1).visible);
    EXPECT_TRUE(p.st().chart(ChartId::Graph1).visible());
    EXPECT_FALSE(p.st().chart(ChartId::Graph2).visible());
    EXPECT_GT(p.st().chart(ChartId::Graph1).drawCount(), comparisons);
    EXPECT_FALSE(p.st().hourglass());
    // By Region still has four bars for the one activity.
    selectCombo(p.ctx(), 0, 3);
    EXPECT_EQ(p.user().prompts.size(), 1u);
    EXPECT_EQ(p.st().chart(ChartId::Graph2).pointCount(), 4);
}

TEST(Distribution, NoMatchingBuildingsIsInappropriateToo) {
    SurveyProgram p;
    tickActivities(p.st().boxes, {8}); // parking garages: none in the survey
    selectCombo(p.ctx(), 0, 4);
    ASSERT_EQ(p.user().prompts.size(), 1u);
    EXPECT_EQ(p.user().prompts[0].title, QStringLiteral("Inappropriate Graphic"));
    EXPECT_EQ(p.st().combo(0).selected, 0);
}

TEST(Distribution, NullFirstGroupSaysSorry) {
    std::vector<Record> records = surveyRecords();
    // Must come before the update below, which edits the database file in this program's folder.
    SurveyProgram p(records);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("x"));
        db.setDatabaseName(p.program->folder.file(QStringLiteral("kesta.mdb")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("update main set sqft5 = null where pba5 = '02'")));
    }
    // Runs after the inner block has destroyed db and q, because Qt wants no open use of a
    // connection when it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("x"));
    selectCombo(p.ctx(), 0, 4); // By Vintage draws; its groups all have floorspace
    const ChartModel& g = p.st().chart(ChartId::Graph2);
    const int draws = g.drawCount();
    const QString title = g.title();
    selectCombo(p.ctx(), 0, 2); // By Activity: the Office group comes first with Null
    ASSERT_EQ(p.user().prompts.size(), 1u);
    EXPECT_EQ(p.user().prompts[0].title, kAppTitle);
    EXPECT_EQ(p.user().prompts[0].text,
              QStringLiteral("Sorry, there are no buildings that meet your criteria."));
    // The previous chart stays untouched, By Vintage title included, although combo 0 now stands
    // at By Activity. Unlike the single-group case, nothing falls back to the comparison.
    EXPECT_EQ(g.drawCount(), draws);
    EXPECT_EQ(g.title(), title);
    EXPECT_EQ(p.st().combo(0).selected, 2);
    EXPECT_FALSE(p.st().hourglass());
}

// A group whose divisor sums to zero keeps its bar, at exactly 0, and the other bars are still
// worked out. Warehouse is point 2 because "05" sorts between "02" and "14".
TEST(Distribution, FailingQuotientShowsZero) {
    std::vector<Record> records = surveyRecords();
    for (Record& r : records)
        if (r.pba == QLatin1String("05"))
            r.nwker = 0; // warehouses without workers
    SurveyProgram p(records);
    selectCombo(p.ctx(), 0, 2);
    selectCombo(p.ctx(), 2, 5); // MBtus Per Worker
    const ChartModel& g = p.st().chart(ChartId::Graph2);
    ASSERT_EQ(g.pointCount(), 3);
    EXPECT_EQ(g.legendText(2), QStringLiteral("Warehouse"));
    EXPECT_EQ(g.value(1, 2), 0.0);
    EXPECT_GT(g.value(1, 1), 0.0);
}

// With the database file gone, a redraw raises no prompt and still counts as a draw, but the bar
// values remain those of the last successful query.
TEST(Distribution, MissingDatabaseDrawsTheOldSettings) {
    SurveyProgram p;
    selectCombo(p.ctx(), 0, 3);
    const ChartModel& g = p.st().chart(ChartId::Graph2);
    const double v = g.value(1, 1);
    QFile::remove(p.program->folder.file(QStringLiteral("kesta.mdb")));
    const int draws = g.drawCount();
    redrawSelectedChart(p.ctx());
    EXPECT_TRUE(p.user().prompts.empty());
    EXPECT_EQ(g.drawCount(), draws + 1);
    EXPECT_EQ(g.value(1, 1), v);
}

} // namespace
