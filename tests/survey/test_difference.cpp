/*
 * Checks estimateDifferences from three sides: against a plain recomputation from the table,
 * against estimateReliability with the t interval, and against figures from R kept in a
 * tab-separated file. For each data source the parameterised suite loads one database file into a
 * store and reads the same file again into a Table. The estimator picks records by their bit in a
 * RecordSet and the recomputation by their position in the Table, so both rely on rowid order. A
 * figure that cannot be worked out is NaN, and the comparisons treat NaN as a value that has to
 * match.
 */
#include "survey/difference.h"

#include "core/database.h"
#include "criteria/composer.h"
#include "support/sql_estimator.h"
#include "survey/bitmaps.h"
#include "survey/estimate.h"
#include "survey/interval.h"
#include "survey/survey_sources.h"

#include <QFile>
#include <QTextStream>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace kesta;
using namespace kesta::test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// |got - want| within `relative` of the larger of the two, plus `absolute`.
void expectNear(double got, double want, double relative, double absolute,
                const std::string& what) {
    // NaN matches NaN and nothing else. Without this branch two matching NaNs would fail, since a
    // comparison with NaN is false.
    if (std::isnan(want) || std::isnan(got)) {
        EXPECT_EQ(std::isnan(got), std::isnan(want))
            << what << ": got " << got << ", want " << want;
        return;
    }
    // The relative part vanishes when the wanted value is 0: got 1e-15 against 0 with relative
    // 1e-9 would be allowed only 1e-24. The absolute part is what lets such rounding through.
    EXPECT_LE(std::abs(got - want), relative * std::max(std::abs(got), std::abs(want)) + absolute)
        << what << ": got " << got << ", want " << want;
}

// ---------------------------------------------------------------------------------------------
// The difference worked out plainly, record by record, from the table itself: each record's
// linearised value of the set's figure where it is in the set, less the reference's where it
// is in the reference, totalled per sample unit of the whole design; the variance is the sum
// over strata of n_h / (n_h - 1) times the units' squares about their stratum's mean.

/// The records of `main` in rowid order (the store's order): design keys and every variable.
struct Table {
    std::vector<std::pair<QString, QString>> unit; // (stratum, unit) as text, Null apart
    // The position in both vectors is also the record's bit in a RecordSet, so they grow together
    // and keep rowid order.
    std::vector<std::vector<double>> values;       // [record][Var]
    bool design = true;
};

// The prefix keeps the text null apart from an SQL Null: the one becomes vnull, the other null.
QString keyOf(const QVariant& v) {
    return v.isNull() ? QStringLiteral("null") : QStringLiteral("v") + v.toString();
}

// Gives each variable's expression the alias v0, v1 and so on, so that a value is fetched by its
// number. Without a design the two key columns are not named in the statement at all.
Table readTable(const QString& path, bool design) {
    const Database db = Database::openFile(path);
    QString sql = QStringLiteral("Select ");
    if (design)
        sql += QStringLiteral("[stratum5] as s, [psu5] as u, ");
    for (int v = 0; v < kVarCount; ++v)
        sql += (v ? QStringLiteral(", ") : QString()) + varExpression(static_cast<Var>(v)) +
               QStringLiteral(" as v") + QString::number(v);
    Table t;
    t.design = design;
    int k = 0;
    for (Snapshot s = db.snapshot(sql + QStringLiteral(" from main order by rowid")); !s.eof();
         s.moveNext(), ++k) {
        // With no design the stratum is the same empty text for all records and the unit is the
        // record's number, so ten records held make 10 units in 1 stratum and 9 degrees of
        // freedom.
        t.unit.push_back(design ? std::pair(keyOf(s.field(u"s")), keyOf(s.field(u"u")))
                                : std::pair(QString(), QString::number(k)));
        std::vector<double> row(kVarCount);
        // A Null adds 0 to the totals, and its record still belongs to its unit.
        for (int v = 0; v < kVarCount; ++v)
            row[v] = s.maybeNumber(QString(QStringLiteral("v") + QString::number(v))).value_or(0.0);
        t.values.push_back(row);
    }
    return t;
}

struct Plain {
    double estimate = kNaN, reference = kNaN, diff = kNaN, se = kNaN;
    double percent = kNaN, percentSe = kNaN;
    int df = 0, singleUnitStrata = 0;
};

// Gives each record one linearised value for the set and one for the reference, and totals their
// difference by unit. The spread of these unit totals within the strata is the variance, with the
// covariance of the two sets already in it.
Plain plainDifference(const Table& t, const Measure& m, const RecordSet& a, const RecordSet& b) {
    const size_t n = t.values.size();
    const int num = vi(m.num), den = m.den ? vi(*m.den) : -1;
    struct Fig {
        double value = kNaN, ratio = 0, x = 0;
    };
    // A total over no records is 0, but a ratio whose denominator sums to 0 keeps its NaN, which
    // later stops the difference from being formed.
    auto figureOf = [&](const RecordSet& in) {
        double y = 0, x = 0;
        for (size_t i = 0; i < n; ++i)
            if (in.test(i)) {
                y += t.values[i][num];
                x += den >= 0 ? t.values[i][den] : 0;
            }
        Fig f;
        f.x = x;
        if (den < 0)
            f.value = m.scale * y;
        else if (x != 0) {
            f.ratio = y / x;
            f.value = m.scale * f.ratio;
        }
        return f;
    };
    const Fig fa = figureOf(a), fb = figureOf(b);
    // A ratio's linearised values sum to 0 over its set. Two records with numerators 10 and 30 and
    // denominators 2 and 3 have the ratio 40 / 5 = 8, and at scale 1 their values are (10 - 16) /
    // 5 = -1.2 and (30 - 24) / 5 = 1.2.
    auto z = [&](const Fig& f, size_t i) {
        return den < 0 ? m.scale * t.values[i][num]
                       : m.scale * (t.values[i][num] - f.ratio * t.values[i][den]) / f.x;
    };

    // Unit totals of the difference and of the percent difference, every unit of the design.
    std::map<QString, std::map<QString, std::pair<double, double>>> strata;
    std::set<std::pair<QString, QString>> held;
    const bool percent = fb.value != 0 && !std::isnan(fb.value);
    for (size_t i = 0; i < n; ++i) {
        // The lookup has to come before the skip, because it creates the unit with totals of 0. A
        // unit with no record of either set must still count in n_h and in its stratum's mean, or
        // the variance would be that of a smaller design.
        auto& total = strata[t.unit[i].first][t.unit[i].second];
        if (!a.test(i) && !b.test(i))
            continue;
        held.insert(t.unit[i]);
        // A record in both sets puts its two values into the same unit total, which is how the
        // covariance enters; for two equal sets they cancel.
        const double za = a.test(i) ? z(fa, i) : 0, zb = b.test(i) ? z(fb, i) : 0;
        total.first += za - zb;
        // The derivative of 100 * A / B: the set's value is weighted by 100 / B and the
        // reference's by -100 * A / B squared. With A = 120 and B = 100 the weights are 1 and
        // -1.2.
        if (percent)
            total.second += 100 * (za / fb.value - fa.value * zb / (fb.value * fb.value));
    }
    Plain p;
    p.estimate = fa.value;
    p.reference = fb.value;
    std::set<QString> heldStrata;
    for (const auto& u : held)
        heldStrata.insert(u.first);
    // Units less strata, counting those that hold a record of either set: 5 units in 2 strata
    // leave 3.
    p.df = static_cast<int>(held.size()) - static_cast<int>(heldStrata.size());
    for (const QString& h : heldStrata)
        p.singleUnitStrata += strata[h].size() == 1 ? 1 : 0;
    // The two figures and the counts are already filled in; the difference, the percent and their
    // errors stay NaN.
    if (std::isnan(fa.value) || std::isnan(fb.value))
        return p;
    double v = 0, vp = 0;
    for (const auto& [h, units] : strata) {
        const double nh = static_cast<double>(units.size());
        // One unit has no spread to measure and n_h - 1 would be 0, so such a stratum adds nothing
        // to the variance.
        if (nh < 2)
            continue;
        double md = 0, mp = 0;
        for (const auto& [u, tot] : units) {
            md += tot.first / nh;
            mp += tot.second / nh;
        }
        // Two units with totals 4 and 8 have the mean 6 and add 2 / 1 * (4 + 4) = 16, which alone
        // would give a standard error of 4.
        for (const auto& [u, tot] : units) {
            v += nh / (nh - 1) * (tot.first - md) * (tot.first - md);
            vp += nh / (nh - 1) * (tot.second - mp) * (tot.second - mp);
        }
    }
    p.diff = fa.value - fb.value;
    p.se = std::sqrt(v);
    if (percent) {
        p.percent = 100 * p.diff / fb.value;
        p.percentSe = std::sqrt(vp);
    }
    return p;
}

const Ticks kAll = {};
const Ticks kWarehouse = {{G::PBA, 0, 0}, {G::PBA, 12, 1}};
const Ticks kMidwest = {{G::theRegion, 0, 0}, {G::theRegion, 2, 1}};

// The name goes into failure messages and is also compared in a test below, where the pair called
// "the same set" gets an extra check. Renaming that pair would silently drop the check.
struct PairCase {
    const char* name;
    Ticks set, reference;
};

const PairCase kPairs[] = {
    {"offices within all buildings", kOffice, kAll},
    {"all buildings over offices", kAll, kOffice},
    {"a narrow set within offices", kNarrow, kOffice},
    {"offices and the West, overlapping", kOffice, kWest},
    {"fuel uses and offices, overlapping", kFuels, kOffice},
    {"offices and warehouses, apart", kOffice, kWarehouse},
    {"the West and the Midwest, apart", kWest, kMidwest},
    {"the same set", kFuels, kFuels},
};

class Sources : public ::testing::TestWithParam<Source> {
protected:
    // The fixture must exist before its path is asked for, and the store must be loaded before the
    // table is read, since the store tells whether there is a design to read.
    void SetUp() override {
        if (!GetParam().bundled)
            m_fixture.emplace(GetParam().options);
        const QString path = GetParam().bundled ? bundledDatabase() : m_fixture->path();
        m_loaded.emplace(path);
        store = m_loaded->store;
        table = readTable(path, !store->approximateDesign());
    }
    RecordSet domain(const Ticks& t) const { return m_loaded->domain(criteria(t)); }

    std::shared_ptr<const SurveyStore> store;
    Table table;

private:
    // Declared before m_loaded and so destroyed after it, which keeps the fixture in being while
    // the loaded database is still held.
    std::optional<SurveyFixture> m_fixture;
    std::optional<Loaded> m_loaded;
};

TEST_P(Sources, EveryFigureAsWorkedOutRecordByRecord) {
    ASSERT_EQ(table.values.size(), store->records());
    for (const PairCase& pc : kPairs) {
        const RecordSet a = domain(pc.set), b = domain(pc.reference);
        const Differences d = estimateDifferences(*store, a, b);
        ASSERT_EQ(d.figures.size(), reliabilityFigures().size());
        EXPECT_EQ(d.design.approximateDesign, store->approximateDesign());
        EXPECT_EQ(d.setRecords, a.count());
        EXPECT_EQ(d.referenceRecords, b.count());
        RecordSet both = a;
        both &= b;
        EXPECT_EQ(d.sharedRecords, both.count());
        const Reliability ra = estimateReliability(*store, a), rb = estimateReliability(*store, b);
        bool someSignificant = false;
        for (size_t f = 0; f < reliabilityFigures().size(); ++f) {
            // A negative grid means that the figure sits in the panel and is found by its row
            // alone. For the grids the definitions count rows and columns from 1, so 1 is taken
            // off when indexing below.
            const FigureDef& def = reliabilityFigures()[f];
            const std::string what = std::string(pc.name) + " " + def.id.toStdString();
            const Difference& got = d.figures[f];
            const Plain want = plainDifference(table, def.measure, a, b);
            EXPECT_EQ(got.id, def.id);
            EXPECT_EQ(d.find(def.id), &got);
            EXPECT_EQ(d.at(def.grid, def.row, def.col), &got);
            EXPECT_EQ(got.df, want.df) << what;
            EXPECT_EQ(d.df, want.df) << what;
            EXPECT_EQ(d.design.singleUnitStrata, want.singleUnitStrata) << what;
            // What rounding leaves of a difference or a variance that is 0 (the same set).
            const double rounding =
                1e-12 * std::max(std::abs(want.estimate), std::abs(want.reference));
            expectNear(got.estimate, want.estimate, 1e-12, 0, what + " estimate");
            expectNear(got.reference, want.reference, 1e-12, 0, what + " reference");
            // Subtracting two close figures loses digits, so a purely relative bound would fail
            // near 0. For figures around 5e9 the allowance is 5e-3.
            expectNear(got.diff, want.diff, 1e-11, rounding, what + " diff");
            expectNear(got.se, want.se, 1e-9, rounding, what + " se");
            expectNear(got.percent, want.percent, 1e-10, 1e-12, what + " percent");
            expectNear(got.percentSe, want.percentSe, 1e-9, 1e-12, what + " percent se");
            // The set's and the reference's figures are the estimator's.
            const Figure& fa =
                def.grid < 0 ? ra.panel[def.row] : ra.grids[def.grid][def.row - 1][def.col - 1];
            const Figure& fb =
                def.grid < 0 ? rb.panel[def.row] : rb.grids[def.grid][def.row - 1][def.col - 1];
            expectNear(got.estimate, fa.estimate, 1e-14, 0, what + " the set's figure");
            expectNear(got.reference, fb.estimate, 1e-14, 0, what + " the reference's figure");
            // The t interval with the pair's degrees of freedom, significant when it excludes 0.
            const Interval ci = interval(got.diff, got.se, got.df, IntervalScale::Linear);
            expectNear(got.low, ci.low, 1e-15, 0, what + " low");
            expectNear(got.high, ci.high, 1e-15, 0, what + " high");
            EXPECT_EQ(got.tested(), !std::isnan(ci.low)) << what;
            EXPECT_EQ(got.significant, got.tested() && (ci.low > 0 || ci.high < 0)) << what;
            someSignificant = someSignificant || got.significant;
        }
        if (std::string(pc.name) == "the same set") {
            EXPECT_FALSE(someSignificant);
        }
    }
}

// Nested and overlapping sets share records, and their figures move together: the variance of
// the difference is not the sum of the two variances. Apart sets in the same units covary too
// (through the units' totals), but less.
TEST_P(Sources, SharedRecordsCarryTheirCovariance) {
    const RecordSet offices = domain(kOffice), all = domain(kAll);
    const Differences d = estimateDifferences(*store, offices, all);
    const Reliability ro = estimateReliability(*store, offices),
                      ra = estimateReliability(*store, all);
    const Difference* f = d.find(u"floorspace");
    ASSERT_NE(f, nullptr);
    // The standard error that two independent sets would have: 3 and 4 give 5, and the test then
    // asks for less than 4.95.
    const double independent = std::hypot(ro.panel[2].se, ra.panel[2].se);
    EXPECT_LT(f->se, 0.99 * independent);
    // Offices against all buildings: all buildings less the offices is what differs.
    RecordSet others(store->records(), true);
    for (std::size_t i = 0; i < store->records(); ++i)
        if (offices.test(i))
            others.reset(i);
    // For a total, the offices less all buildings is minus the others in each unit. The sign
    // disappears in the squares, so the two standard errors must agree.
    const Reliability rest = estimateReliability(*store, others);
    expectNear(f->se, rest.panel[2].se, 1e-9, 0, "all buildings less the offices");
}

TEST_P(Sources, CancelledAndForeignRecords) {
    std::stop_source stop;
    stop.request_stop();
    const RecordSet all = domain(kAll);
    EXPECT_THROW(estimateDifferences(*store, all, all, {stop.get_token()}), Cancelled);
    // A record set must have as many bits as the store has records. One that is too long and one
    // that is too short are tried, each in a different argument.
    EXPECT_THROW(estimateDifferences(*store, RecordSet(store->records() + 1), all), Error);
    EXPECT_THROW(estimateDifferences(*store, all, RecordSet(3)), Error);
    // An empty set: totals of 0, ratios with no figure and so no test.
    const Differences d = estimateDifferences(*store, RecordSet(store->records()), all);
    EXPECT_EQ(d.setRecords, 0u);
    EXPECT_EQ(d.find(u"floorspace")->estimate, 0);
    // The difference is 0 less the reference's total, which still has a standard error and degrees
    // of freedom from the reference's own records.
    EXPECT_TRUE(d.find(u"floorspace")->tested());
    EXPECT_TRUE(std::isnan(d.find(u"floorspaceperbld")->diff));
    EXPECT_FALSE(d.find(u"floorspaceperbld")->tested());
    EXPECT_FALSE(d.find(u"floorspaceperbld")->significant);
}

INSTANTIATE_TEST_SUITE_P(Databases, Sources, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return sourceTestName(info.param); });

// ---------------------------------------------------------------------------------------------
// Against R's survey package: svyby(..., covmat = TRUE) over the pair's four groups of records,
// then svycontrast of the two sets' figures (tests/survey/differences.R, which wrote the table
// from the bundled database).

RecordSet recordsWhere(const Database& db, const QString& condition, std::size_t records) {
    // Bit i answers for the i-th row by rowid. The condition is selected as a value and not put in
    // a WHERE clause, because each record must give a row for i to keep in step with the bits.
    RecordSet out(records);
    std::size_t i = 0;
    for (Snapshot s = db.snapshot(QStringLiteral("Select (") + condition +
                                  QStringLiteral(") as c from main order by rowid"));
         !s.eof(); s.moveNext(), ++i)
        if (s.number(u"c") != 0)
            out.set(i);
    EXPECT_EQ(i, records);
    return out;
}

double fromR(const QString& text) {
    if (text == QLatin1String("NA") || text == QLatin1String("NaN"))
        return kNaN;
    return text.toDouble();
}

TEST(Differences, AsTheSurveyPackageGivesThem) {
    QFile file(sourceDir() + QStringLiteral("/tests/survey/differences_r.tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    const QStringList head = in.readLine().split(QLatin1Char('\t'));
    const auto column = [&](const char* name) {
        return static_cast<int>(head.indexOf(QLatin1String(name)));
    };
    const auto store = SurveyStore::load(bundledDatabase());
    const Database db = Database::openFile(bundledDatabase());
    // One estimate covers all the figures of a pair, so it is kept for the pair's other rows.
    std::map<QString, Differences> byPair;
    int rows = 0, tested = 0, significant = 0;
    while (!in.atEnd()) {
        const QStringList r = in.readLine().split(QLatin1Char('\t'));
        ASSERT_EQ(r.size(), head.size());
        const QString pair = r[column("pair")];
        if (!byPair.count(pair))
            byPair.emplace(pair, estimateDifferences(
                                     *store, recordsWhere(db, r[column("set")], store->records()),
                                     recordsWhere(db, r[column("reference")], store->records())));
        const Differences& d = byPair.at(pair);
        const std::string what = pair.toStdString() + " " + r[column("figure")].toStdString();
        const Difference* got = d.find(r[column("figure")]);
        ASSERT_NE(got, nullptr) << what;
        ++rows;
        const double diff = fromR(r[column("diff")]);
        // Within one unit a ratio's difference has no variance; R's arithmetic leaves a
        // rounding's worth of it, or NaN for a negative one.
        const double floor = 1e-7 * std::max(std::abs(got->estimate), std::abs(got->reference));
        expectNear(got->diff, diff, 1e-11, 1e-12 * std::abs(got->reference), what + " diff");
        if (const double se = fromR(r[column("se")]); !std::isnan(se))
            expectNear(got->se, se, 1e-9, floor, what + " se");
        else
            EXPECT_LE(got->se, floor) << what;
        EXPECT_EQ(got->df, r[column("df")].toInt()) << what;
        expectNear(got->low, fromR(r[column("low")]), 1e-9, floor, what + " low");
        expectNear(got->high, fromR(r[column("high")]), 1e-9, floor, what + " high");
        expectNear(got->percent, fromR(r[column("percent")]), 1e-10, 1e-12, what + " percent");
        if (const double se = fromR(r[column("percentSe")]); !std::isnan(se))
            expectNear(got->percentSe, se, 1e-9, 1e-7 * std::abs(got->percent) + 1e-12,
                       what + " percent se");
        else
            EXPECT_LE(got->percentSe, 1e-7 * std::abs(got->percent)) << what;
        tested += got->tested() ? 1 : 0;
        significant += got->significant ? 1 : 0;
    }
    // Six pairs of eight figures each; a table cut short would otherwise pass on the rows it has.
    EXPECT_EQ(rows, 6 * 8);
    EXPECT_EQ(tested, 5 * 8); // the pair within one unit has no interval
    EXPECT_GT(significant, 0);

    // Offices in the South built from 1980 to 1992 against all buildings: 91.55 against 80.05
    // thousand Btu per square foot, +14.4%, within the noise.
    const Difference* perSqft = byPair.at(QStringLiteral("nested")).find(u"consumption:7:3");
    EXPECT_NEAR(perSqft->estimate, 91.55, 0.005);
    EXPECT_NEAR(perSqft->reference, 80.05, 0.005);
    EXPECT_NEAR(perSqft->percent, 14.36, 0.005);
    EXPECT_TRUE(perSqft->tested());
    EXPECT_FALSE(perSqft->significant);
    EXPECT_LT(perSqft->low, 0);
}

// ---------------------------------------------------------------------------------------------
// A set inside one sampling unit: no degree of freedom, no interval, flagged whatever its RSE,
// in the estimator on the store as in the SQL estimator; and a test of it has no interval.
TEST(Differences, ASetInsideOneUnitHasNoIntervalAndIsFlagged) {
    const auto store = SurveyStore::load(bundledDatabase());
    const Database db = Database::openFile(bundledDatabase());
    const QString inUnit = QStringLiteral("psu5 = 1201 and PBA5 = '02'");
    const RecordSet unit = recordsWhere(db, inUnit, store->records());
    ASSERT_GT(unit.count(), 1u);
    for (const Reliability& r :
         {estimateReliability(*store, unit),
          estimateReliability(db, QStringLiteral("WHERE (") + inUnit + QLatin1Char(')'))}) {
        // Counts panel figures whose RSE is at most 50 although they carry flag 2. At least one is
        // needed to show that a high RSE is not what raised the flag.
        int lowRse = 0;
        for (const Figure& f : r.panel) {
            EXPECT_EQ(f.df, 0) << f.id.toStdString();
            EXPECT_TRUE(std::isnan(f.low) && std::isnan(f.high)) << f.id.toStdString();
            EXPECT_EQ(f.flag, 2) << f.id.toStdString();
            EXPECT_EQ(f.n, static_cast<int>(unit.count()));
            lowRse += f.rse <= 50 ? 1 : 0;
        }
        for (const auto& grid : r.grids)
            for (const auto& row : grid)
                for (const Figure& f : row)
                    if (!f.id.isEmpty()) {
                        EXPECT_EQ(f.df, 0) << f.id.toStdString();
                        EXPECT_TRUE(std::isnan(f.low)) << f.id.toStdString();
                        EXPECT_EQ(f.flag, 2) << f.id.toStdString();
                        EXPECT_LE(f.reporting, f.n) << f.id.toStdString();
                    }
        EXPECT_GT(lowRse, 0) << "flagged for the unit, not for the RSE";
    }
    // The set lies inside the unit and the reference is the whole unit, so together they hold 1
    // unit in 1 stratum, and 1 - 1 leaves 0 degrees of freedom.
    const Differences d = estimateDifferences(
        *store, unit, recordsWhere(db, QStringLiteral("psu5 = 1201"), store->records()));
    EXPECT_EQ(d.units, 1);
    EXPECT_EQ(d.strata, 1);
    EXPECT_EQ(d.df, 0);
    for (const Difference& t : d.figures) {
        EXPECT_FALSE(t.tested()) << t.id.toStdString();
        EXPECT_FALSE(t.significant) << t.id.toStdString();
    }
    EXPECT_GT(d.find(u"floorspace")->se, 0); // the unit's stratum has other units
}

// The lighting percentages' intervals stay within 0 and 100 (on the logit scale), and a
// percentage of exactly 0 has none.
TEST(Differences, LightingPercentagesKeepTheirBounds) {
    const auto store = SurveyStore::load(bundledDatabase());
    const Database db = Database::openFile(bundledDatabase());
    int shares = 0, without = 0;
    // SQL conditions worked out for each record; the plain 1 is true for all of them. The set psu5
    // = 1201 lies in one unit, so its percentages reach the branch without an interval.
    for (const char* where : {"1", "psu5 = 1201", "PBA5 = '06' and region5 = 1", "region5 = 4"}) {
        const Reliability r = estimateReliability(
            *store, recordsWhere(db, QString::fromLatin1(where), store->records()));
        for (const auto& row : r.grids[2]) {
            const Figure& f = row[2];
            ++shares;
            if (std::isnan(f.low)) {
                ++without;
                // The logit of a share of 0 or 1 is infinite, so 0 and 100 percent have no
                // interval on that scale. Too few degrees of freedom is the other permitted
                // reason.
                EXPECT_TRUE(f.df < 1 || f.estimate == 0 || f.estimate == 100) << where;
                continue;
            }
            EXPECT_GE(f.low, 0) << where;
            EXPECT_LE(f.high, 100) << where;
            const Interval ci = shareInterval(f.estimate, f.se, f.df, 100);
            EXPECT_EQ(f.low, ci.low);
            EXPECT_EQ(f.high, ci.high);
        }
    }
    EXPECT_EQ(shares, 4 * 5);
    EXPECT_GT(without, 0);
}

} // namespace
