/*
 * Holds the store's estimators to a second implementation that works through SQL on the same
 * database. A set of ticks goes two ways, as criteria turned into a record set for the store and
 * as a clause written by makesql for the statements, and the resulting figures must agree to
 * 1e-12. The parameterised suite does this for reliability, distribution bars, two-way tables and
 * live counts on each data source. The remaining tests check that the thread count does not alter
 * figures, that codes outside a table are left out and that a requested stop cancels.
 */
#include "survey/estimate.h"
#include "survey/interval.h"

#include "criteria/composer.h"
#include "support/sql_estimator.h"
#include "survey/bitmaps.h"
#include "survey/survey_sources.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace kesta;
using namespace kesta::test;

namespace {

constexpr double kTolerance = 1e-12;

// Purely relative, so a wanted 0 must be met exactly, while 1000 allows a difference of 1e-9. NaN
// matches NaN and nothing else.
void expectClose(double got, double want, const std::string& what) {
    if (std::isnan(want) || std::isnan(got)) {
        EXPECT_EQ(std::isnan(got), std::isnan(want))
            << what << ": got " << got << ", want " << want;
        return;
    }
    EXPECT_LE(std::abs(got - want), kTolerance * std::max(std::abs(got), std::abs(want)))
        << what << ": got " << got << ", want " << want;
}

// Turn names off where the numbers should agree but the figures come from different places, as
// when table cells are held against bars.
void expectSameFigure(const Figure& got, const Figure& want, const std::string& what,
                      bool names = true) {
    if (names) {
        EXPECT_EQ(got.id, want.id) << what;
        EXPECT_EQ(got.label, want.label) << what;
    }
    expectClose(got.estimate, want.estimate, what + " estimate");
    expectClose(got.se, want.se, what + " se");
    expectClose(got.rse, want.rse, what + " rse");
    expectClose(got.low, want.low, what + " low");
    expectClose(got.high, want.high, what + " high");
    expectClose(got.deff, want.deff, what + " deff");
    EXPECT_EQ(got.n, want.n) << what;
    EXPECT_EQ(got.df, want.df) << what;
    EXPECT_EQ(got.flag, want.flag) << what;
}

// A failed size check returns from this helper and not from the calling test, which goes on with
// its next case.
void expectSameReliability(const Reliability& got, const Reliability& want,
                           const std::string& what) {
    EXPECT_EQ(got.design.approximateDesign, want.design.approximateDesign) << what;
    EXPECT_EQ(got.design.singleUnitStrata, want.design.singleUnitStrata) << what;
    ASSERT_EQ(got.panel.size(), want.panel.size());
    for (size_t i = 0; i < want.panel.size(); ++i)
        expectSameFigure(got.panel[i], want.panel[i], what + " " + want.panel[i].id.toStdString());
    for (size_t g = 0; g < 3; ++g) {
        ASSERT_EQ(got.grids[g].size(), want.grids[g].size());
        for (size_t r = 0; r < want.grids[g].size(); ++r)
            for (size_t c = 0; c < want.grids[g][r].size(); ++c)
                expectSameFigure(got.grids[g][r][c], want.grids[g][r][c],
                                 what + " " + want.grids[g][r][c].id.toStdString());
    }
}

void expectSameBars(const BarsReliability& got, const BarsReliability& want,
                    const std::string& what, bool names = true) {
    EXPECT_EQ(got.design.approximateDesign, want.design.approximateDesign) << what;
    EXPECT_EQ(got.design.singleUnitStrata, want.design.singleUnitStrata) << what;
    ASSERT_EQ(got.bars.size(), want.bars.size()) << what;
    for (size_t i = 0; i < want.bars.size(); ++i)
        expectSameFigure(got.bars[i], want.bars[i], what + " " + want.bars[i].id.toStdString(),
                         names);
}

struct SetCase {
    const char* name;
    Ticks ticks;
};

// Tests below pick entries by position, such as kSets[3] for the fuel uses, so a new set belongs
// at the end.
const SetCase kSets[] = {
    {"all buildings", {}},
    {"offices", kOffice},
    {"offices in the Midwest of 10,001-25,000", kNarrow},
    {"fuel uses", kFuels},
    {"the West", kWest},
};

// Opens one file both as a store with its bitmaps and as a database for SQL, so that the two sides
// of a comparison start from the same data. m_fixture is declared before m_loaded and is therefore
// destroyed after it.
class Sources : public ::testing::TestWithParam<Source> {
protected:
    void SetUp() override {
        if (!GetParam().bundled)
            m_fixture.emplace(GetParam().options);
        m_loaded.emplace(GetParam().bundled ? test::bundledDatabase() : m_fixture->path());
    }
    const Loaded& db() const { return *m_loaded; }

private:
    std::optional<SurveyFixture> m_fixture;
    std::optional<Loaded> m_loaded;
};

TEST_P(Sources, ReliabilityEqualsTheSqlEstimator) {
    for (const SetCase& s : kSets) {
        const Criteria b = criteria(s.ticks);
        expectSameReliability(estimateReliability(*db().store, db().domain(b)),
                              estimateReliability(db().db, makesql(b, u"short")), s.name);
    }
    // No record at all.
    expectSameReliability(
        estimateReliability(*db().store, RecordSet(db().store->records())),
        estimateReliability(db().db, QStringLiteral("WHERE (([region5] = \"9\"))")), "empty");
    // Of the sources, only a fixture built without the design option has to fall back on the
    // approximate design.
    EXPECT_EQ(estimateReliability(*db().store, db().domain(Criteria())).design.approximateDesign,
              !GetParam().options.design && !GetParam().bundled);
    // The West holds strata of one unit in the fixtures (one written there on purpose).
    if (!GetParam().bundled && GetParam().options.design) {
        EXPECT_GE(
            estimateReliability(*db().store, db().domain(criteria(kWest))).design.singleUnitStrata,
            1);
    }
}

TEST_P(Sources, ReliabilityOfRandomSetsEqualsTheSqlEstimator) {
    // The fixed seed draws the same sequence in each run, so a failure can be repeated.
    std::mt19937_64 rng(77);
    int compared = 0;
    // Draws that select fewer than two records are not counted, so the loop goes on until 12 sets
    // have really been compared.
    while (compared < 12) {
        // A few groups restricted by one or two boxes each.
        Criteria b;
        for (const GroupDef& d : allGroups()) {
            // Groups of kind AnyOnly are left out, and of the others about one in five is
            // restricted.
            if (d.kind == GroupKind::AnyOnly || (rng() % 5) != 0)
                continue;
            // The group's any box is cleared before others are ticked; the fuel uses have theirs
            // in G::Fuels.
            if (d.kind == GroupKind::FuelUse)
                b.set(G::Fuels, 0, 0);
            else
                b.set(d.anyGroup, d.anyIndex, 0);
            for (int k = 0; k < 2; ++k)
                b.set(d.id,
                      d.first +
                          static_cast<int>(rng() % static_cast<unsigned>(d.last - d.first + 1)),
                      1);
            // Where the any box belongs to the group itself, a draw may have ticked it again, so
            // it is cleared once more.
            if (d.anyGroup == d.id)
                b.set(d.id, d.anyIndex, 0);
        }
        const auto domain = db().bitmaps->select(b);
        if (!domain || domain->count() < 2)
            continue;
        ++compared;
        expectSameReliability(estimateReliability(*db().store, *domain),
                              estimateReliability(db().db, makesql(b, u"short")),
                              makesql(b, u"short").toStdString());
    }
}

TEST_P(Sources, DistributionBarsEqualTheSqlEstimator) {
    const char* const measures[] = {
        "Total Sq. Ft.", "Number of Buildings", "Average Building Size", "KBtus Per SqFt",
        "MBtus Per Bld", "MBtus Per Worker",    "TBtus Total Energy",    "Energy Cost Per SqFt"};
    for (const SetCase& s : {kSets[0], kSets[2], kSets[4]}) {
        const Criteria b = criteria(s.ticks);
        const RecordSet domain = db().domain(b);
        const QString clause = makesql(b, u"short");
        for (const char* kind : {"pba", "region", "vintage"})
            for (const char* m : measures)
                expectSameBars(distributionReliability(*db().store, domain,
                                                       QString::fromLatin1(kind),
                                                       QString::fromLatin1(m)),
                               distributionReliability(db().db, clause, QString::fromLatin1(kind),
                                                       QString::fromLatin1(m)),
                               std::string(s.name) + " " + kind + " " + m);
        expectSameBars(
            distributionReliability(*db().store, domain, QStringLiteral("fuel"), QString()),
            distributionReliability(db().db, clause, QStringLiteral("fuel"), QString()),
            std::string(s.name) + " fuel");
    }
    const RecordSet all = db().domain(Criteria());
    // An unknown kind and an unknown measure must each be refused rather than give empty bars.
    EXPECT_THROW(distributionReliability(*db().store, all, QStringLiteral("owner"),
                                         QStringLiteral("Total Sq. Ft.")),
                 Error);
    EXPECT_THROW(
        distributionReliability(*db().store, all, QStringLiteral("pba"), QStringLiteral("Nothing")),
        Error);
}

/// A clause that adds a condition to a composer's short form.
QString narrowed(const QString& shortClause, const QString& condition) {
    // A clause under 10 characters is taken to hold no condition, so a new WHERE is begun. A
    // longer one is extended with AND, which also lets a result be narrowed again by a second
    // call.
    if (shortClause.size() < 10)
        return QStringLiteral("WHERE (") + condition + QLatin1Char(')');
    return shortClause + QStringLiteral(" AND (") + condition + QLatin1Char(')');
}

/// The SQL condition that a classification's value holds.
QString valueIs(const QString& column, const QVariant& v) {
    // Null needs its own form, because in SQL a comparison with = NULL is not true for any row.
    // Text is quoted below and other values are written as they are.
    if (v.isNull())
        return QLatin1Char('[') + column + QStringLiteral("] IS NULL");
    if (v.typeId() == QMetaType::QString)
        return QLatin1Char('[') + column + QStringLiteral("] = \"") + v.toString() +
               QLatin1Char('"');
    return QLatin1Char('[') + column + QStringLiteral("] = ") + v.toString();
}

TEST_P(Sources, TwoWayCellsAndMarginsEqualTheSqlEstimatorsGroups) {
    // Each cell is a domain of its own: the bars by region of the set within one activity are
    // the cells of that activity's column, the bars by region of the whole set the row margins,
    // the bars by activity the column margins.
    const Classification* regions = db().store->classification(u"region5");
    const Classification* pba = db().store->classification(u"PBA5");
    ASSERT_TRUE(regions && pba);
    for (const SetCase& s : {kSets[0], kSets[3]}) {
        const Criteria b = criteria(s.ticks);
        const RecordSet domain = db().domain(b);
        const QString clause = makesql(b, u"short");
        for (const char* m : {"KBtus Per SqFt", "Number of Buildings"}) {
            const std::string what = std::string(s.name) + " " + m;
            const Measure& measure = *distributionMeasure(QString::fromLatin1(m));
            const CrossTable t = crossTable(*db().store, domain, measure, *regions, *pba);
            ASSERT_EQ(t.rows, static_cast<int>(regions->values.size()));
            ASSERT_EQ(t.cols, static_cast<int>(pba->values.size()));

            // SQL grouping gives no row for a class without records, while the table has a cell
            // for it, so empty cells are dropped to line the two lists up.
            auto present = [](const std::vector<CellEstimate>& cells) {
                BarsReliability bars;
                for (const CellEstimate& c : cells)
                    if (c.records > 0)
                        bars.bars.push_back(c.figure);
                return bars;
            };
            auto sqlBars = [&](const QString& cl, const char* kind) {
                BarsReliability r = distributionReliability(db().db, cl, QString::fromLatin1(kind),
                                                            QString::fromLatin1(m));
                // The bars built from cells keep a default design, so this one is reset too,
                // leaving the figures as what is compared.
                r.design = {};
                return r;
            };
            expectSameBars(present(t.rowMargins), sqlBars(clause, "region"), what + " rows", false);
            expectSameBars(present(t.colMargins), sqlBars(clause, "pba"), what + " columns", false);
            // Column c holds one activity for all regions, so it must equal the bars by region
            // once that activity's condition is added to the clause.
            for (int c = 0; c < t.cols; ++c) {
                std::vector<CellEstimate> column;
                for (int r = 0; r < t.rows; ++r)
                    column.push_back(t.cell(r, c));
                expectSameBars(
                    present(column),
                    sqlBars(narrowed(clause, valueIs(QStringLiteral("PBA5"),
                                                     pba->values[static_cast<size_t>(c)])),
                            "region"),
                    what + " column " + pba->label(c).toStdString(), false);
            }
        }

        // The total is the domain's figure, and the units and strata behind each cell are those
        // holding its records.
        const CrossTable sq =
            crossTable(*db().store, domain, *distributionMeasure(u"Total Sq. Ft."), *regions, *pba);
        // Entry 2 of the panel is the figure that corresponds to Total Sq. Ft.
        expectSameFigure(sq.total.figure, estimateReliability(db().db, clause).panel[2],
                         std::string(s.name) + " total", false);
        // Without a design each record is a unit and all lie in one stratum, so an empty cell has
        // 0 strata. With one, coalesce is needed because count(distinct) skips Null, and the slash
        // keeps stratum 1 unit 12 apart from stratum 11 unit 2, which would both read 112.
        const QString design = db().store->approximateDesign()
                                   ? QStringLiteral("count(*) as u, count(*) > 0 as h")
                                   : QStringLiteral("count(distinct coalesce([stratum5], 'N') || "
                                                    "'/' || coalesce([psu5], 'N')) as u, count("
                                                    "distinct coalesce([stratum5], 'N')) as h");
        for (int r = 0; r < sq.rows; ++r)
            for (int c = 0; c < sq.cols; ++c) {
                const QString cell =
                    narrowed(narrowed(clause, valueIs(QStringLiteral("region5"),
                                                      regions->values[static_cast<size_t>(r)])),
                             valueIs(QStringLiteral("PBA5"), pba->values[static_cast<size_t>(c)]));
                const Snapshot want =
                    db().db.snapshot(QStringLiteral("Select count(*) as n, ") + design +
                                     QStringLiteral(" from main ") + cell);
                EXPECT_EQ(sq.cell(r, c).records, static_cast<std::size_t>(want.number(u"n")));
                EXPECT_EQ(sq.cell(r, c).units, static_cast<int>(want.number(u"u")));
                EXPECT_EQ(sq.cell(r, c).strata, static_cast<int>(want.number(u"h")));
                // The cell's degrees of freedom must follow from its own units and strata, not
                // from those of the whole domain.
                EXPECT_EQ(sq.cell(r, c).figure.df,
                          designDf(sq.cell(r, c).units, sq.cell(r, c).strata));
            }
    }
}

TEST_P(Sources, LiveCountIsWhatTheAggregateStatementSums) {
    for (const SetCase& s : kSets) {
        const Criteria b = criteria(s.ticks);
        const LiveCount c = liveCount(*db().store, db().domain(b));
        const Snapshot want = db().db.snapshot(makesql(b, u"long"));
        // An SQL sum over no rows is Null, so Null here has to go with an empty domain, and there
        // is then nothing further to compare.
        EXPECT_EQ(c.records > 0, !want.isNull(u"nblds")) << s.name;
        if (c.records == 0)
            continue;
        // The surveyed count must match exactly, while the weighted one is a floating-point sum
        // whose rounding may depend on the order of adding.
        EXPECT_EQ(c.surveyed, want.number(u"nblds")) << s.name;
        expectClose(c.weighted, want.number(u"wttot"), s.name);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, Sources, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return sourceTestName(info.param); });

// Asks for equality without tolerance. NaN is unequal to itself, so a pair of NaNs is let through
// explicitly.
void expectIdentical(const Figure& a, const Figure& b) {
    for (auto [x, y] :
         {std::pair{a.estimate, b.estimate}, {a.se, b.se}, {a.deff, b.deff}, {a.rse, b.rse}})
        EXPECT_TRUE(x == y || (std::isnan(x) && std::isnan(y))) << a.id.toStdString();
    EXPECT_EQ(a.n, b.n);
}

// Floating-point sums depend on the order of adding, so exact equality means that the way partial
// sums are formed and joined must not depend on the number of threads.
TEST(Estimate, AnyNumberOfThreadsGivesTheSameFigures) {
    // Both kinds of design are run, because their units differ: sampling units in one, single
    // records in the other.
    for (bool design : {true, false}) {
        SurveyFixture fx({7, design, true, false});
        const auto store = SurveyStore::load(fx.path());
        const auto bm = BoxBitmaps::build(*store);
        const RecordSet domain = *bm->select(criteria(kFuels));
        WorkOptions one, four;
        one.threads = 1;
        four.threads = 4;
        const Reliability a = estimateReliability(*store, domain, one);
        const Reliability b = estimateReliability(*store, domain, four);
        for (size_t i = 0; i < a.panel.size(); ++i)
            expectIdentical(a.panel[i], b.panel[i]);
        for (size_t g = 0; g < 3; ++g)
            for (size_t r = 0; r < a.grids[g].size(); ++r)
                for (size_t c = 0; c < a.grids[g][r].size(); ++c)
                    expectIdentical(a.grids[g][r][c], b.grids[g][r][c]);
        const Classification& rows = *store->classification(u"PBA5");
        const Classification& cols = *store->classification(u"mainheat");
        const Measure m{Var::elbtu5, Var::sqft5, 1};
        const CrossTable ta = crossTable(*store, domain, m, rows, cols, one);
        const CrossTable tb = crossTable(*store, domain, m, rows, cols, four);
        for (size_t i = 0; i < ta.cells.size(); ++i)
            expectIdentical(ta.cells[i].figure, tb.cells[i].figure);
        expectIdentical(ta.total.figure, tb.total.figure);
    }
}

TEST(Estimate, RecordsWithCodesOutsideTheTableAreInNoCell) {
    SurveyFixture fx({});
    const auto store = SurveyStore::load(fx.path());
    const RecordSet all(store->records(), true);
    const Classification& regions = *store->classification(u"region5");
    // Rows 0 and 1 only, one column: the other regions' records are left out of the table.
    std::vector<std::uint8_t> one(store->records(), 0);
    // A measure with no denominator, so the table sums adjwt5 itself, which the loop below can
    // repeat by hand.
    const Measure count{Var::adjwt5, {}, 1};
    // Codes 0 and 1 fit the 2 rows asked for. A record with code 2 or higher must be missing from
    // the margins and the total as well as from the cells.
    const CrossTable t = crossTable(*store, all, count, regions.codes, 2, one, 1);
    double inTable = 0;
    std::size_t records = 0;
    for (std::size_t i = 0; i < store->records(); ++i)
        if (regions.codes[i] < 2) {
            inTable += store->column(Var::adjwt5)[i];
            ++records;
        }
    EXPECT_EQ(t.total.records, records);
    expectClose(t.total.figure.estimate, inTable, "total");
    expectClose(t.colMargins[0].figure.estimate, inTable, "column");
    EXPECT_EQ(t.rowMargins[0].records + t.rowMargins[1].records, records);
    // A code list must cover each record of the store; here the column codes stop after three.
    EXPECT_THROW(crossTable(*store, all, count, regions.codes, 2, std::span(one).first(3), 1),
                 Error);
}

TEST(Estimate, AStopRequestedBeforehandCancels) {
    const auto store = SurveyStore::load(test::bundledDatabase());
    // Requested before the calls, so that the outcome does not depend on timing.
    std::stop_source stop;
    stop.request_stop();
    const RecordSet all(store->records(), true);
    EXPECT_THROW(estimateReliability(*store, all, {stop.get_token()}), Cancelled);
    const Classification& c = *store->classification(u"region5");
    EXPECT_THROW(crossTable(*store, all, {}, c, c, {stop.get_token()}), Cancelled);
}

} // namespace
