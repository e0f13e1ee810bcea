// The compare sheet's estimates and tests: the store's figures in place of the stored ones,
// each set's test against the reference on the records of its criteria, where the tests land
// in the sheet (bold, tooltips, the copy's columns) and the figures it withholds.
#include "sets/compare.h"

#include "results/shading.h"
#include "sets/compare_fixture.h"
#include "survey/interval.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace kesta;
using namespace kesta::test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const char* const kPerSqft = "Consumption: Total Main Fuels (thousand Btu per sq ft)";

struct CompareEstimates : ::testing::Test {
    Program p{QString()};
    QString db() const { return p.folder.file(QStringLiteral("kesta.mdb")); }
    void SetUp() override { writeSetsDatabase(db(), compareRows()); }
};

/// Sampling errors in which every figure of the panel and the grids has these values.
std::shared_ptr<const Reliability> uniform(double estimate, double rse, int n) {
    auto r = std::make_shared<Reliability>();
    for (const FigureDef& d : reliabilityFigures()) {
        Figure f;
        f.id = d.id;
        f.label = d.label;
        f.estimate = estimate;
        f.se = estimate * rse / 100;
        f.rse = rse;
        f.n = n;
        f.reporting = n;
        f.df = 40;
        if (d.grid < 0) {
            r->panel.push_back(f);
            continue;
        }
        auto& g = r->grids[size_t(d.grid)];
        if (g.size() < size_t(d.row))
            g.resize(size_t(d.row));
        if (g[size_t(d.row - 1)].size() < size_t(d.col))
            g[size_t(d.row - 1)].resize(size_t(d.col));
        g[size_t(d.row - 1)][size_t(d.col - 1)] = f;
    }
    return r;
}

/// Tests of every figure with the same difference and degrees of freedom; the SE is `se` for
/// the energy per square foot of all main fuels and for the other figures tells them apart
/// (1000 plus the figure's place), so that each test shows where it lands.
std::shared_ptr<const Differences> sameTests(double diff, double se, int df, double reference) {
    auto d = std::make_shared<Differences>();
    for (const FigureDef& f : reliabilityFigures()) {
        const double own =
            f.id == QLatin1String("consumption:7:3") ? se : 1000.0 + double(d->figures.size());
        Difference t;
        t.id = f.id;
        t.grid = f.grid;
        t.row = f.row;
        t.col = f.col;
        t.reference = reference;
        t.estimate = reference + diff;
        t.diff = diff;
        t.se = own;
        t.df = df;
        const Interval ci = interval(diff, own, df, IntervalScale::Linear);
        t.low = ci.low;
        t.high = ci.high;
        t.percent = 100 * diff / reference;
        t.percentSe = 100 * own / reference;
        t.significant = t.tested() && (t.low > 0 || t.high < 0);
        d->figures.push_back(t);
    }
    d->df = df;
    return d;
}

int column(const CompareSheet& sh, const QString& set, CompareColumn kind) {
    for (size_t c = 0; c < sh.kinds.size(); ++c)
        if (sh.kinds[c] == kind && sh.sets.at(sh.columnSet[c]) == set)
            return int(c);
    return -1;
}

int row(const CompareSheet& sh, const char* heading) {
    for (int r = 0; r < sh.rows.size(); ++r)
        if (sh.rows.at(r).at(0) == QLatin1String(heading))
            return r;
    return -1;
}

/// The fields of one line of the copy text, the heading line being line 0.
QStringList copyLine(const CompareSheet& sh, int line) {
    return compareCopyText(sh).split(QStringLiteral("\r\n")).value(line).split(QLatin1Char('\t'));
}

TEST_F(CompareEstimates, TheStoresFiguresReplaceTheStoredOnesAtFullPrecision) {
    const QStringList names = {QStringLiteral("Offices"), QStringLiteral("Untitled"),
                               QStringLiteral("Gone")};
    const CompareTable stored = compareTable(p.ctx, names);
    ASSERT_EQ(stored.estimated, (std::vector<bool>{false, false, false}));
    const std::vector<std::shared_ptr<const Reliability>> rel = {
        nullptr, uniform(1234.5678, 10, 300), nullptr};
    const CompareTable t = estimatedTable(stored, rel);
    EXPECT_EQ(t.estimated, (std::vector<bool>{false, true, false}));
    const CompareSheet sh = compareSheet(t, QString(), rel);
    // Every figure in the format its row shows; the surveyed count is no estimate and stays.
    const struct {
        const char* heading;
        const char* untitled;
    } cases[] = {
        {"No.Buildings ('000):", "1,234.6"},
        {"No. Bldings Surveyed:", "1,200"},
        {"Total Floorspace (MSqFt)", "1,235"},
        {kPerSqft, "1,234.57"},
        {"Lighting: Fluorescent, buildings (thousand)", "1,234.57"},
        {"Lighting: Fluorescent, floorspace lit (million sq ft)", "1,235"},
        {"Lighting: Fluorescent, floorspace lit (percent)", "1,234.6"},
    };
    const int untitled = column(sh, QStringLiteral("Untitled"), CompareColumn::Value) + 1;
    const int offices = column(sh, QStringLiteral("Offices"), CompareColumn::Value) + 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        const int r = row(sh, c.heading);
        ASSERT_GE(r, 0);
        EXPECT_EQ(sh.rows.at(r).at(untitled), QLatin1String(c.untitled));
        EXPECT_EQ(sh.rows.at(r).at(offices), stored.rows.at(r).at(1)); // as stored
    }
    // A figure the estimates have no value for is empty, and so is its difference.
    auto none = std::make_shared<Reliability>(*uniform(kNaN, kNaN, 300));
    const CompareSheet empty =
        compareSheet(estimatedTable(stored, {nullptr, none, nullptr}), QString());
    const int r = row(empty, kPerSqft);
    EXPECT_EQ(empty.rows.at(r).at(untitled), QString());
    EXPECT_EQ(empty.rows.at(r).at(untitled + 1), QString());

    // The cell says which figure it shows.
    const int rs = row(sh, kPerSqft);
    EXPECT_TRUE(sh.tips[rs]
                    .at(untitled - 1)
                    .endsWith(QStringLiteral(
                        "\nShown: the estimate from the survey's records, at full precision")));
    EXPECT_EQ(sh.tips[rs].at(offices - 1), QStringLiteral("Shown: the figure stored with the set"));
    // The set without a row shows nothing and is named as shown as stored.
    EXPECT_EQ(compareStoredNote(t),
              QStringLiteral("Figures as stored, untested (criteria that cannot be read): Gone"));
}

TEST_F(CompareEstimates, CriteriaThatCannotBeReadLeaveTheStoredFigures) {
    changeSets(db(), QStringLiteral("update sets set pbas = '7,x' where setname = ?"),
               {QStringLiteral("Offices")});
    changeSets(db(), QStringLiteral("update sets set regs = '3' where setname = ?"),
               {QStringLiteral("Untitled")});
    const CompareTable t =
        compareTable(p.ctx, {QStringLiteral("Offices"), QStringLiteral("Untitled")});
    ASSERT_EQ(t.criteria.size(), 2u);
    EXPECT_FALSE(t.criteria[0]); // a part names no box
    ASSERT_TRUE(t.criteria[1]);
    EXPECT_TRUE(t.criteria[1]->ticked(G::theRegion, 3));
    EXPECT_EQ(
        compareStoredNote(t),
        QStringLiteral("Figures as stored, untested (criteria that cannot be read): Offices"));
    const CompareSheet sh = compareSheet(t, QStringLiteral("Untitled"));
    const int c = column(sh, QStringLiteral("Offices"), CompareColumn::Value);
    EXPECT_EQ(
        sh.tips[row(sh, kPerSqft)].at(c),
        QStringLiteral("Shown: the figure stored with the set (its criteria cannot be read)"));
}

// Where each test lands: in the row of its figure, bold when significant, explained in the
// difference's and the percent difference's tooltips, and written into the copy's columns.
TEST_F(CompareEstimates, TestsLandInTheirRowsAndSignificantOnesAreBold) {
    const CompareTable t =
        estimatedTable(compareTable(p.ctx, {QStringLiteral("Offices"), QStringLiteral("Untitled")}),
                       {uniform(8, 10, 300), uniform(10, 10, 300)});
    const struct {
        const char* what;
        double se;
        int df;
        bool bold;
        const char* seText;
        const char* significant;
        const char* verdict;
    } cases[] = {
        {"significant", 0.5, 12, true, ".50", "yes",
         "The difference is significant at the 5% level"},
        {"within noise", 1.5, 12, false, "1.50", "no", "The difference is not significant"},
        {"one sampling unit", 0.5, 0, false, ".50", "", "The difference cannot be tested"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CompareSheet sh =
            compareSheet(t, QString(), {}, {nullptr, sameTests(2, c.se, c.df, 8)});
        const int r = row(sh, kPerSqft);
        const int diff = column(sh, QStringLiteral("Untitled"), CompareColumn::Difference);
        const int pct = column(sh, QStringLiteral("Untitled"), CompareColumn::Percent);
        EXPECT_EQ(sh.rows.at(r).at(diff + 1), QStringLiteral("2.00"));
        EXPECT_EQ(sh.rows.at(r).at(pct + 1), QStringLiteral("25.0"));
        EXPECT_EQ(sh.bold[r][size_t(diff)], c.bold);
        EXPECT_EQ(sh.bold[r][size_t(pct)], c.bold);
        EXPECT_FALSE(
            sh.bold[r][size_t(column(sh, QStringLiteral("Untitled"), CompareColumn::Value))]);
        const QString tip = sh.tips[r].at(diff);
        EXPECT_EQ(sh.tips[r].at(pct), tip);
        EXPECT_TRUE(tip.startsWith(QStringLiteral("Difference from Offices: 2.000\n")))
            << tip.toStdString();
        EXPECT_TRUE(tip.endsWith(QLatin1String(c.verdict))) << tip.toStdString();
        EXPECT_TRUE(tip.contains(QStringLiteral("\nDegrees of freedom: %1\n").arg(c.df)));
        // The test in the unit of the row, for the dump.
        ASSERT_EQ(sh.tests[r].size(), 1u);
        ASSERT_TRUE(sh.tests[r][0]);
        EXPECT_EQ(sh.tests[r][0]->diff, 2);
        EXPECT_EQ(sh.tests[r][0]->se, c.se);
        // A panel figure's test is found by its name; the surveyed count has none.
        const int perBuilding = row(sh, "Floorspace Per Bld ('000 SqFt)");
        ASSERT_TRUE(sh.tests[perBuilding][0]);
        EXPECT_EQ(sh.tests[perBuilding][0]->id, QStringLiteral("floorspaceperbld"));
        EXPECT_EQ(sh.tests[perBuilding][0]->se, 1003);
        EXPECT_FALSE(sh.tests[row(sh, "No. Bldings Surveyed:")][0]);
        // The copy: SE of Difference and Significant after the percent difference.
        const QStringList heading = copyLine(sh, 0);
        EXPECT_EQ(heading.mid(3),
                  (QStringList{QStringLiteral("Difference from Offices"),
                               QStringLiteral("% Difference from Offices"),
                               QStringLiteral("SE of Difference"), QStringLiteral("Significant")}));
        EXPECT_EQ(copyLine(sh, r + 1).mid(3),
                  (QStringList{QStringLiteral("2.00"), QStringLiteral("25.0"),
                               QLatin1String(c.seText), QLatin1String(c.significant)}));
        EXPECT_EQ(copyLine(sh, row(sh, "No. Bldings Surveyed:") + 1).mid(5),
                  (QStringList{QString(), QString()}));
    }
    // One tooltip whole.
    Difference d;
    d.diff = 2;
    d.se = 0.5;
    d.low = 1;
    d.high = 3;
    d.df = 12;
    d.percent = 25;
    d.percentSe = 6.25;
    d.significant = true;
    EXPECT_EQ(differenceTip(d, QStringLiteral("All Buildings")),
              QStringLiteral("Difference from All Buildings: 2.000\nStandard error: 0.5000\n95% "
                             "interval: 1.000 to 3.000\nDegrees of freedom: 12\n% difference: "
                             "25.0% (SE 6.250)\nThe difference is significant at the 5% level"));
    d.low = d.high = kNaN;
    d.df = 0;
    d.significant = false;
    EXPECT_TRUE(differenceTip(d, QStringLiteral("All Buildings"))
                    .contains(QStringLiteral("\n95% interval: - (the set lies in one sampling "
                                             "unit)\nDegrees of freedom: 0\n")));
}

// With "Withhold unreliable figures", a figure of an RSE over 50% or of fewer than 20 surveyed
// buildings shows "Q", and so do its differences, the set's or the reference's; the tests keep
// their numbers for the dump.
TEST_F(CompareEstimates, WithheldFiguresShowQAndSoDoTheirDifferences) {
    const CompareTable stored =
        compareTable(p.ctx, {QStringLiteral("Offices"), QStringLiteral("Untitled")});
    const struct {
        const char* what;
        bool withhold;
        double rse, referenceRse;
        int n, referenceN;
        const char* reference;
        const char* value;
        const char* diff;
        const char* pct;
        const char* se;
        const char* significant;
    } cases[] = {
        {"off", false, 60, 10, 300, 300, "8.00", "10.00", "2.00", "25.0", ".50", "yes"},
        {"RSE over 50%", true, 60, 10, 300, 300, "8.00", "Q", "Q", "Q", "Q", "Q"},
        {"RSE of 50%", true, 50, 10, 300, 300, "8.00", "10.00", "2.00", "25.0", ".50", "yes"},
        {"RSE unknown", true, kNaN, 10, 300, 300, "8.00", "10.00", "2.00", "25.0", ".50", "yes"},
        {"19 buildings", true, 10, 10, 19, 300, "8.00", "Q", "Q", "Q", "Q", "Q"},
        {"20 buildings", true, 10, 10, 20, 300, "8.00", "10.00", "2.00", "25.0", ".50", "yes"},
        {"the reference's", true, 10, 51, 300, 300, "Q", "10.00", "Q", "Q", "Q", "Q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::shared_ptr<const Reliability>> rel = {
            uniform(8, c.referenceRse, c.referenceN), uniform(10, c.rse, c.n)};
        const CompareSheet sh = compareSheet(estimatedTable(stored, rel), QString(), rel,
                                             {nullptr, sameTests(2, 0.5, 12, 8)}, c.withhold);
        const int r = row(sh, kPerSqft);
        EXPECT_EQ(sh.rows.at(r).mid(1),
                  (QStringList{QLatin1String(c.reference), QLatin1String(c.value),
                               QLatin1String(c.diff), QLatin1String(c.pct)}));
        EXPECT_EQ(
            copyLine(sh, r + 1).mid(1),
            (QStringList{QLatin1String(c.reference), QLatin1String(c.value), QLatin1String(c.diff),
                         QLatin1String(c.pct), QLatin1String(c.se), QLatin1String(c.significant)}));
        // Never bold where it would tell what is withheld; the numbers stay for the dump.
        EXPECT_EQ(sh.bold[r][2], QLatin1String(c.diff) != QLatin1String("Q"));
        ASSERT_TRUE(sh.tests[r][0]);
        EXPECT_EQ(sh.tests[r][0]->diff, 2);
        // The surveyed count is never withheld.
        EXPECT_EQ(sh.rows.at(row(sh, "No. Bldings Surveyed:")).at(2), QStringLiteral("1,200"));
    }
    // A set known only by its stored figures is withheld by its stored surveyed count.
    const CompareTable few =
        compareTable(p.ctx, {QStringLiteral("Offices"), QStringLiteral("Bob's \"Best\"")});
    const CompareSheet sh = compareSheet(few, QString(), {}, {}, true);
    EXPECT_EQ(sh.rows.at(row(sh, kPerSqft)).mid(1),
              (QStringList{QStringLiteral("40.50"), QStringLiteral("Q"), QStringLiteral("Q"),
                           QStringLiteral("Q")}));
    EXPECT_EQ(sh.rows.at(row(sh, "No. Bldings Surveyed:")).at(2), QStringLiteral("7"));
    EXPECT_TRUE(sh.tips[row(sh, kPerSqft)].at(1).endsWith(
        QStringLiteral("\nWithheld (Q): fewer than 20 surveyed buildings")));
}

// The tests of the compare window: each set against the reference on the records of its
// criteria, whether nested in it, overlapping it or apart from it, as the estimator gives them
// for those two domains.
TEST(CompareTests, EachSetIsTestedAgainstTheReferenceOnTheRecordsOfItsCriteria) {
    Program p;
    const SurveyData survey = sharedSurvey(p.ctx.databasePath());
    const auto only = [](G g, int index) {
        Criteria c;
        c.set(g, 0, 0);
        c.set(g, index, 1);
        return c;
    };
    Criteria officesSouth = only(G::PBA, 7);
    officesSouth.set(G::theRegion, 0, 0);
    officesSouth.set(G::theRegion, 3, 1);
    const std::vector<std::optional<Criteria>> sets = {Criteria(),            // all buildings
                                                       only(G::PBA, 7),       // offices
                                                       only(G::theRegion, 3), // the South
                                                       officesSouth, // offices in the South
                                                       std::nullopt, // criteria that cannot be read
                                                       only(G::theRegion, 4)}; // the West
    for (int reference : {0, 2, 3}) {
        SCOPED_TRACE(reference);
        const auto tests = compareTests(survey, sets, reference);
        ASSERT_EQ(tests.size(), sets.size());
        const auto b = survey.bitmaps->select(*sets[size_t(reference)]);
        ASSERT_TRUE(b);
        for (size_t s = 0; s < sets.size(); ++s) {
            if (int(s) == reference || !sets[s]) {
                EXPECT_FALSE(tests[s]) << s;
                continue;
            }
            ASSERT_TRUE(tests[s]) << s;
            const Differences want =
                estimateDifferences(*survey.store, *survey.bitmaps->select(*sets[s]), *b);
            EXPECT_EQ(tests[s]->setRecords, want.setRecords) << s;
            EXPECT_EQ(tests[s]->sharedRecords, want.sharedRecords) << s;
            EXPECT_EQ(tests[s]->df, want.df) << s;
            ASSERT_EQ(tests[s]->figures.size(), want.figures.size());
            for (size_t f = 0; f < want.figures.size(); ++f) {
                const Difference &got = tests[s]->figures[f], &w = want.figures[f];
                EXPECT_EQ(got.id, w.id);
                EXPECT_TRUE(got.diff == w.diff || (std::isnan(got.diff) && std::isnan(w.diff)));
                EXPECT_TRUE(got.se == w.se || (std::isnan(got.se) && std::isnan(w.se)));
                EXPECT_EQ(got.significant, w.significant);
            }
        }
    }
    // Nested, overlapping and apart: the sets share what they should.
    const auto southTests = compareTests(survey, sets, 2);
    EXPECT_EQ(southTests[0]->sharedRecords, southTests[0]->referenceRecords); // the South in all
    EXPECT_GT(southTests[1]->sharedRecords, 0u);                              // offices overlap
    EXPECT_LT(southTests[1]->sharedRecords, southTests[1]->setRecords);
    EXPECT_EQ(southTests[5]->sharedRecords, 0u); // the West lies apart

    // No tests at all without the reference's criteria, or before the survey is loaded.
    for (const auto& t : compareTests(survey, sets, 4))
        EXPECT_FALSE(t);
    for (const auto& t : compareTests(SurveyData{}, sets, 0))
        EXPECT_FALSE(t);
}

} // namespace
