/*
 * Checks the weighted percentiles, means and confidence intervals of a survey against figures
 * found in other ways. For most tests the same database file is read twice: SurveyStore feeds the
 * code under test, while readRecords feeds reference(), a slow and direct computation, and
 * expectSummary compares the two. Both sides number records in rowid order, so one RecordSet picks
 * the same buildings on each. SmallSurvey writes little databases for sets worked by hand and for
 * the data behind R's figures. The last tests cover tables of medians, choices out of range and a
 * requested stop.
 */
#include "survey/percentiles.h"

#include "core/database.h"
#include "support/same_figures.h"
#include "survey/interval.h"
#include "survey/survey_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <set>

using namespace kesta;
using kesta::test::SurveyFixture;

namespace {

// An undefined figure. reference() starts its quantiles, limits and means with it and leaves it
// where a set has no values or no degrees of freedom, so expectClose is also given it as the
// wanted value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr auto expectClose = kesta::test::expectCloseFigure;

/// One record of `main` as the reference reads it: every summed column (Null as 0), its unit
/// and stratum as texts (Null a value of its own), activity and region.
struct Record {
    // Indexed by vi(). The columns hold weighted sums, so a ratio of two of them is the building's
    // own figure, the weight cancelling out.
    std::array<double, kColumnVarCount> x{};
    QString unit, stratum, pba, region;
    // v must be one of the first kColumnVarCount variables, the ones that readRecords fills.
    double operator[](Var v) const { return x[static_cast<size_t>(vi(v))]; }
};

// The sign in front keeps a Null apart from a text that reads the same: Null gives "null", the
// text null gives "=null", and an empty text gives "=".
QString key(const QVariant& v) {
    return v.isNull() ? QStringLiteral("null") : QStringLiteral("=") + v.toString();
}

// Element i must be record i of the SurveyStore loaded from the same file, because the tests use
// one index for both. That is why the query orders by rowid.
std::vector<Record> readRecords(const QString& path, bool design) {
    QStringList cols;
    // Each expression is named by its number, v0, v1 and so on, so the loop below can read it back
    // without knowing the column behind it.
    for (int v = 0; v < kColumnVarCount; ++v)
        cols << QStringLiteral("coalesce(%1, 0) as v%2").arg(varExpression(Var(v))).arg(v);
    // Without the design columns each record is a unit of its own in the single stratum 0, so a
    // set of 5 reporting records has 5 - 1 = 4 degrees of freedom.
    cols << (design ? QStringLiteral("stratum5, psu5")
                    : QStringLiteral("0 as stratum5, rowid as psu5"))
         << QStringLiteral("PBA5, region5");
    const Database db = Database::openFile(path);
    std::vector<Record> out;
    for (Snapshot s = db.snapshot(QStringLiteral("select ") + cols.join(QStringLiteral(", ")) +
                                  QStringLiteral(" from main order by rowid"));
         !s.eof(); s.moveNext()) {
        Record r;
        for (int v = 0; v < kColumnVarCount; ++v)
            r.x[static_cast<size_t>(v)] = s.number(QStringLiteral("v%1").arg(v));
        r.stratum = key(s.field(u"stratum5"));
        // The unit carries its stratum, since the same psu number may occur in several strata: psu
        // 3 gives "=1/=3" in stratum 1 and "=2/=3" in stratum 2. reference() counts units by these
        // texts alone.
        r.unit = r.stratum + QLatin1Char('/') + key(s.field(u"psu5"));
        r.pba = s.text(u"PBA5", true);
        r.region = s.text(u"region5", true);
        out.push_back(r);
    }
    return out;
}

/// The measures, written out again: numerator, divisor, scale, the fuel of its users.
struct RefMeasure {
    // A record's value is scale * num / den. For a building of weight 2 with 1000 square feet and
    // 7000 of energy the columns hold 2000 and 14000, and the first measure gives 7.
    Var num, den;
    double scale;
    // Empty for the last two measures, which have no fuel; asking for users only then leaves
    // nobody out.
    std::optional<Var> fuel;
};
// PercentileChoice::measure indexes this table directly, so its order must be that of
// percentileMeasures().
const RefMeasure kRefMeasures[] = {
    {Var::mfbtu5, Var::sqft5, 1, Var::mfbtu5},     {Var::elbtu5, Var::sqft5, 1, Var::elbtu5},
    {Var::ngbtu5, Var::sqft5, 1, Var::ngbtu5},     {Var::fkbtu5, Var::sqft5, 1, Var::fkbtu5},
    {Var::stbtu5, Var::sqft5, 1, Var::stbtu5},     {Var::elbtu5, Var::sqft5, 3.02, Var::elbtu5},
    {Var::mfbtu5, Var::adjwt5, 1e-3, Var::mfbtu5}, {Var::mfbtu5, Var::nwker5, 1e-3, Var::mfbtu5},
    {Var::sqft5, Var::adjwt5, 1e-3, {}},           {Var::sqft5, Var::nwker5, 1, {}},
};

// What reference() returns. The four vectors run parallel to the levels asked for; n counts the
// records of the set and reporting those among them that have a value and a weight.
struct Expected {
    std::vector<double> q, low, high, se;
    double mean = kNaN, meanLow = kNaN, meanHigh = kNaN;
    std::size_t n = 0, reporting = 0;
    int df = 0, singleUnitStrata = 0;
};

/// The figures computed plainly from their definitions: a stable sort, sums in maps, a loop
/// for each quantile.
Expected reference(const std::vector<Record>& all, const RecordSet& domain,
                   const PercentileChoice& c, std::span<const int> levels = kPercentileLevels) {
    // The steps depend on each other: collect and sort the values, find the units and strata that
    // hold them, then for each level read the quantile, the share of weight at or below it and
    // that share's error, and turn the ends of the share's interval back into values.
    const RefMeasure& m = kRefMeasures[c.measure];
    // i is the record's index in `all`, kept through the sort so that its unit and stratum can
    // still be looked up.
    struct Entry {
        double v, w;
        std::size_t i;
    };
    std::vector<Entry> e;
    Expected out;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!domain.test(i))
            continue;
        // Counted before anything is left out, so n may exceed reporting: two buildings without
        // workers give n = 2 and reporting = 0 for a measure per worker.
        ++out.n;
        const Record& r = all[i];
        const double w = c.weight == PercentileWeight::Floorspace ? r[Var::sqft5] : r[Var::adjwt5];
        // The building weight must be positive even when floorspace does the weighting. Columns
        // that were Null were read as 0, so they drop out here as well, and no division by zero
        // can follow.
        if (r[Var::adjwt5] <= 0 || r[m.den] == 0 || w <= 0 ||
            (c.usersOnly && m.fuel && r[*m.fuel] == 0))
            continue;
        e.push_back({m.scale * r[m.num] / r[m.den], w, i});
    }
    out.reporting = e.size();
    out.q.assign(levels.size(), kNaN);
    out.low = out.high = out.se = out.q;
    // With no values the quantiles, limits and mean stay undefined and the degrees of freedom stay
    // 0.
    if (e.empty())
        return out;
    // Being stable, the sort keeps equal values in record order, which also fixes the order in
    // which their weights are added.
    std::stable_sort(e.begin(), e.end(), [](const Entry& a, const Entry& b) { return a.v < b.v; });
    // Running sums in extended precision, each rounded (so that ten weights of 0.1 make 1).
    long double sum = 0;
    for (const Entry& x : e)
        sum += x.w;
    const double total = static_cast<double>(sum);
    // The smallest value whose running share of the weight reaches p. For 2, 2, 2, 5, 7 with
    // weights 1, 1, 2, 3, 1 the shares are 1/8, 2/8, 4/8, 7/8 and 1, so p = 0.5 gives 2 and p =
    // 0.75 gives 5. With p = 0 it is the lowest value.
    auto q = [&](double p) {
        long double run = 0;
        for (const Entry& x : e)
            if (static_cast<double>(run += x.w) / total >= p)
                return x.v;
        // The last running sum repeats the additions behind total, so its share is exactly 1 and a
        // p up to 1 has returned by then.
        return e.back().v;
    };

    // Units of the whole table by stratum; the domain's units and strata.
    std::map<QString, std::set<QString>> strata;
    // Taken from every record and not just the set's: a unit with no record in the set still
    // counts in the variance, with a total of 0.
    for (const Record& r : all)
        strata[r.stratum].insert(r.unit);
    std::set<QString> units, heldStrata;
    for (const Entry& x : e) {
        units.insert(all[x.i].unit);
        heldStrata.insert(all[x.i].stratum);
    }
    // Units less strata, counting those that hold a reporting record. The five records of the
    // "ties" case below lie in 4 units of 3 strata, which leaves 1.
    out.df = static_cast<int>(units.size()) - static_cast<int>(heldStrata.size());
    // A stratum is single if it has one unit in the whole table. One that merely has a single unit
    // within the set does not count.
    for (const QString& h : heldStrata)
        out.singleUnitStrata += strata[h].size() == 1 ? 1 : 0;
    // The variance of a ratio sum(y) / total from the unit totals of (y - r w) / total.
    auto variance = [&](const std::function<double(const Entry&)>& y, double r) {
        // Each unit's total of the linearized values. For values 1 and 3 of weight 1 in two units,
        // the share at or below 1 is r = 1/2, so the totals are (1 - 1/2) / 2 = 1/4 and (0 - 1/2)
        // / 2 = -1/4.
        std::map<QString, double> z;
        for (const Entry& x : e)
            z[all[x.i].unit] += (y(x) - r * x.w) / total;
        double v = 0;
        for (const auto& [h, members] : strata) {
            const double nh = static_cast<double>(members.size());
            // One unit shows no spread, and the factor below would divide by nh - 1 = 0, so such a
            // stratum adds nothing to the variance.
            if (nh < 2)
                continue;
            double sum = 0, ss = 0;
            // Units outside the set enter as 0 and are counted in nh, so the mean is over all
            // units of the stratum.
            for (const QString& u : members)
                sum += z.count(u) ? z[u] : 0;
            for (const QString& u : members) {
                const double d = (z.count(u) ? z[u] : 0) - sum / nh;
                ss += d * d;
            }
            // In the example of 1/4 and -1/4 the squares sum to 1/8, the factor is 2 / 1, and the
            // variance 1/4 gives a standard error of 1/2.
            v += nh / (nh - 1) * ss;
        }
        return v;
    };
    // There is no t value without a degree of freedom; the limits that would need it are skipped
    // below.
    const double t = out.df >= 1 ? t95(out.df) : kNaN;
    for (std::size_t j = 0; j < levels.size(); ++j) {
        const double value = q(levels[j] / 100.0);
        out.q[j] = value;
        // The interval is built around the share really found at the value, not around the level.
        // With ties they can lie far apart: in the "ties" case the 5th percentile is 2, but half
        // of the weight is at or below 2, so f is 0.5.
        double at = 0;
        for (const Entry& x : e)
            at += x.v <= value ? x.w : 0;
        const double f = at / total;
        const double s =
            std::sqrt(variance([&](const Entry& x) { return x.v <= value ? x.w : 0.0; }, f));
        // The quantile itself stands; only its limits and standard error remain undefined.
        if (out.df < 1)
            continue;
        // The ends are kept within 0 and 1 before they are turned back into values, so a wide
        // interval runs from the lowest value to the highest. For 1 and 3 of equal weight, f = 1/2
        // and s = 1/2 reach past both ends, and the limits of the median are 1 and 3.
        out.low[j] = q(std::max(0.0, f - t * s));
        out.high[j] = q(std::min(1.0, f + t * s));
        // Derived from the width of the interval, so a lopsided interval still gives one error:
        // limits of 1 and 3 give 2 / (2t).
        out.se[j] = (out.high[j] - out.low[j]) / (2 * t);
    }
    // The mean is weighted by the same w as the quantiles, so it too changes with the choice of
    // buildings or floorspace.
    double y = 0;
    for (const Entry& x : e)
        y += x.w * x.v;
    out.mean = y / total;
    if (out.df >= 1) {
        // On the log scale; no error, or a mean of 0 (no log), as the program's other figures.
        const double s = std::sqrt(variance([](const Entry& x) { return x.w * x.v; }, out.mean));
        // The limits are the mean divided and multiplied by the same factor, which keeps the lower
        // one above 0: a mean of 2 with an error of 1 gives 2 * exp(-t / 2) and 2 * exp(t / 2).
        out.meanLow = s == 0         ? out.mean
                      : out.mean > 0 ? out.mean * std::exp(-t * s / out.mean)
                                     : std::max(0.0, out.mean - t * s);
        out.meanHigh = s == 0         ? out.mean
                       : out.mean > 0 ? out.mean * std::exp(t * s / out.mean)
                                      : out.mean + t * s;
    }
    return out;
}

// Counts must agree exactly, while computed figures go through expectClose, since the two sides
// may add in a different order.
void expectSummary(const PercentileSummary& got, const Expected& want, const std::string& what) {
    EXPECT_EQ(got.records, want.n) << what;
    EXPECT_EQ(got.reporting, want.reporting) << what;
    EXPECT_EQ(got.df, want.df) << what;
    EXPECT_EQ(got.singleUnitStrata, want.singleUnitStrata) << what;
    // The loop indexes the points by the wanted size. A mismatch leaves only this helper, and the
    // calling test goes on to its next case.
    ASSERT_EQ(got.points.size(), want.q.size()) << what;
    for (std::size_t j = 0; j < want.q.size(); ++j) {
        const std::string p = what + " p" + std::to_string(got.points[j].level);
        expectClose(got.points[j].value, want.q[j], p + " value");
        expectClose(got.points[j].low, want.low[j], p + " low");
        expectClose(got.points[j].high, want.high[j], p + " high");
        expectClose(got.points[j].se, want.se[j], p + " se");
    }
    expectClose(got.mean, want.mean, what + " mean");
    expectClose(got.meanLow, want.meanLow, what + " mean low");
    expectClose(got.meanHigh, want.meanHigh, what + " mean high");
}

// The set as a RecordSet as long as the table, which is the form percentiles() and reference()
// both take.
RecordSet where(const std::vector<Record>& all, const std::function<bool(std::size_t)>& in) {
    RecordSet s(all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        if (in(i))
            s.set(i);
    return s;
}

std::string caseName(const std::string& set, const PercentileChoice& c) {
    return set + " measure " + std::to_string(c.measure) + " weight " +
           std::to_string(static_cast<int>(c.weight)) + (c.usersOnly ? " users" : "");
}

/// A record of `main` by column; the summed columns it leaves out are 0.
using Row = std::map<QString, QVariant>;

/// A building given by its own (unweighted) figures.
struct Building {
    // Nothing here is multiplied by the weight yet; row() does that.
    int stratum, psu;
    double weight, sqft, workers, electricity, gas, oil, steam, all;
};

// The survey's columns are weighted sums, so every figure but the weight is multiplied by it.
// Activity and region are the same for all buildings, because these small cases pick their sets by
// record number.
Row row(const Building& b) {
    return {{QStringLiteral("stratum5"), b.stratum},
            {QStringLiteral("psu5"), b.psu},
            {QStringLiteral("PBA5"), QStringLiteral("02")},
            {QStringLiteral("region5"), 3},
            {QStringLiteral("adjwt5"), b.weight},
            {QStringLiteral("sqft5"), b.weight * b.sqft},
            {QStringLiteral("nwker5"), b.weight * b.workers},
            {QStringLiteral("elbtu5"), b.weight * b.electricity},
            {QStringLiteral("ngbtu5"), b.weight * b.gas},
            {QStringLiteral("fkbtu5"), b.weight * b.oil},
            {QStringLiteral("stbtu5"), b.weight * b.steam},
            {QStringLiteral("mfbtu5"), b.weight * b.all}};
}

/// A survey database of the given records, with or without the design columns.
class SmallSurvey {
public:
    // Rows are inserted in the order given, so record i of the store is rows[i] and callers can
    // build their sets from row numbers. With design false the stratum and unit columns do not
    // exist at all, even if the rows carry them.
    SmallSurvey(const std::vector<Row>& rows, bool design) {
        m_path = m_dir.filePath(QStringLiteral("kesta.mdb"));
        QFile f(m_path);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot create the test database");
        f.close();
        const Database db = Database::openFile(m_path);
        QStringList names, typed, marks;
        if (design)
            names << QStringLiteral("stratum5") << QStringLiteral("psu5");
        names << QStringLiteral("PBA5") << QStringLiteral("region5");
        // These first columns get no type, so a code bound as the text "02" is kept as that text,
        // while the summed columns are declared real.
        typed = names;
        for (int v = 0; v < kColumnVarCount; ++v) {
            names << varColumn(Var(v));
            typed << varColumn(Var(v)) + QStringLiteral(" real");
        }
        for (qsizetype i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        db.exec(QStringLiteral("create table main (%1)").arg(typed.join(QStringLiteral(", "))));
        // The inserts share one transaction, and it must be committed before the store is loaded,
        // as load opens the file by its path.
        db.begin();
        for (const Row& r : rows) {
            QVariantList p;
            // Values are bound in the order of names, which is also the order of the placeholders.
            // A column the row leaves out becomes 0, except n, which becomes 1.
            for (const QString& c : names)
                p << (r.count(c)                ? r.at(c)
                      : c == QLatin1String("n") ? QVariant(1.0)
                                                : QVariant(0.0));
            db.exec(QStringLiteral("insert into main (%1) values (%2)")
                        .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                    p);
        }
        db.commit();
        store = SurveyStore::load(m_path);
    }
    // Turns the buildings into rows first and always writes the design columns.
    explicit SmallSurvey(const std::vector<Building>& buildings)
        : SmallSurvey(
              [&] {
                  std::vector<Row> rows;
                  for (const Building& b : buildings)
                      rows.push_back(row(b));
                  return rows;
              }(),
              true) {}
    QString path() const { return m_path; }
    std::shared_ptr<const SurveyStore> store;

private:
    // Deletes its folder when the survey is destroyed, so path() leads to a file only while the
    // object lives.
    QTemporaryDir m_dir;
    QString m_path;
};

/// A comma-separated file of the test's folder: its heading's names, then its lines by name.
std::vector<std::map<QString, QString>> readCsv(const QString& name) {
    QFile f(kesta::test::sourceDir() + QStringLiteral("/tests/survey/") + name);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read " + name.toStdString());
    QTextStream in(&f);
    // A plain split at commas with the quotes dropped, so the files must not have a comma inside a
    // field.
    auto fields = [](const QString& line) {
        QStringList out = line.split(QLatin1Char(','));
        for (QString& x : out)
            x.remove(QLatin1Char('"'));
        return out;
    };
    const QStringList heading = fields(in.readLine());
    std::vector<std::map<QString, QString>> out;
    while (!in.atEnd()) {
        const QStringList line = fields(in.readLine());
        // Skips lines that do not fit the heading, such as an empty one, which splits into a
        // single field.
        if (line.size() != heading.size())
            continue;
        std::map<QString, QString> m;
        for (qsizetype i = 0; i < heading.size(); ++i)
            m[heading[i]] = line[i];
        out.push_back(std::move(m));
    }
    return out;
}

// Ten measures, two weightings and users only or not: 40 choices. They include users only for the
// measures without a fuel, where it must change nothing.
std::vector<PercentileChoice> everyChoice() {
    std::vector<PercentileChoice> out;
    for (int m = 0; m < static_cast<int>(percentileMeasures().size()); ++m)
        for (PercentileWeight w : {PercentileWeight::Buildings, PercentileWeight::Floorspace})
            for (bool users : {false, true})
                out.push_back({m, w, users});
    return out;
}

} // namespace

// Every measure, weighting and choice of users over sets of the fixture's edge records (zero and
// Null weights, floorspace and workers, a stratum of one unit, records without a stratum), of
// the bundled table (large enough to be sorted by radix), and without the design columns.
TEST(Percentiles, AgainstAPlainComputation) {
    const SurveyFixture withDesign({}), without({.design = false});
    struct Source {
        const char* name;
        QString path;
        bool design;
    };
    const Source sources[] = {{"fixture", withDesign.path(), true},
                              {"approximate", without.path(), false},
                              {"bundled", kesta::test::bundledDatabase(), true}};
    for (const Source& src : sources) {
        const auto store = SurveyStore::load(src.path);
        const std::vector<Record> all = readRecords(src.path, src.design);
        // The sets below are built from indexes into `all` and applied to the store, which makes
        // sense only if both hold the same records.
        ASSERT_EQ(all.size(), store->records());
        // The first record of a unit holding several offices, and the offices of that unit.
        std::map<QString, std::vector<std::size_t>> officesByUnit;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].pba == QLatin1String("02"))
                officesByUnit[all[i].unit].push_back(i);
        // The unit with the most offices; its record numbers are copied out of the map.
        const auto crowded =
            std::max_element(officesByUnit.begin(), officesByUnit.end(), [](auto& a, auto& b) {
                return a.second.size() < b.second.size();
            })->second;
        std::vector<std::size_t> offices;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].pba == QLatin1String("02"))
                offices.push_back(i);
        // The sets of one and two offices use the first and the third.
        ASSERT_GE(offices.size(), 3u);
        // "one office" and "offices of one unit" both lie in one unit of one stratum, so they have
        // 1 - 1 = 0 degrees of freedom: a value and a mean but no limits, however many records
        // there are.
        const struct {
            const char* name;
            std::function<bool(std::size_t)> in;
        } sets[] = {
            {"all", [](std::size_t) { return true; }},
            {"offices", [&](std::size_t i) { return all[i].pba == QLatin1String("02"); }},
            {"southern offices",
             [&](std::size_t i) {
                 return all[i].pba == QLatin1String("02") && all[i].region == QLatin1String("3");
             }},
            {"one office", [&](std::size_t i) { return i == offices[0]; }},
            {"two offices", [&](std::size_t i) { return i == offices[0] || i == offices[2]; }},
            {"offices of one unit",
             [&](std::size_t i) {
                 return std::find(crowded.begin(), crowded.end(), i) != crowded.end();
             }},
        };
        for (const auto& set : sets) {
            const RecordSet domain = where(all, set.in);
            // All 40 choices for each of 6 sets and 3 sources, 720 comparisons in all; the name in
            // what tells which one failed.
            for (const PercentileChoice& c : everyChoice()) {
                const std::string what = std::string(src.name) + " " + caseName(set.name, c);
                expectSummary(percentiles(*store, domain, c), reference(all, domain, c), what);
            }
        }
    }
}

// The sample is the set's defined values in ascending order, equal values in record order, by
// comparison below a few thousand values and by radix above.
TEST(Percentiles, SampleInOrderWithTiesInRecordOrder) {
    const QString path = kesta::test::bundledDatabase();
    const auto store = SurveyStore::load(path);
    const std::vector<Record> all = readRecords(path, true);
    const RecordSet every(all.size(), true);
    for (int measure : {0, 3, 9}) { // fuel oil: thousands of buildings at 0
        // Only the measure is given. The wanted list below weights by buildings and keeps
        // non-users, so it also pins down the defaults of PercentileChoice.
        const PercentileSample s = percentileSample(*store, every, {measure});
        const RefMeasure& m = kRefMeasures[measure];
        std::vector<std::pair<double, std::uint32_t>> want;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i][Var::adjwt5] > 0 && all[i][m.den] != 0)
                want.push_back(
                    {m.scale * all[i][m.num] / all[i][m.den], static_cast<std::uint32_t>(i)});
        std::stable_sort(want.begin(), want.end(),
                         [](auto& a, auto& b) { return a.first < b.first; });
        ASSERT_EQ(s.size(), want.size()) << measure;
        // A smaller sample would pass without ever reaching the radix sort, so its size is part of
        // the test.
        ASSERT_GE(s.size(), 4096u) << "the radix sort is not reached";
        for (std::size_t k = 0; k < want.size(); ++k) {
            // Records, values and weights are compared exactly. A value must therefore come from
            // the same operations in the same order, scale times numerator and then divided, or
            // the last bit could differ.
            ASSERT_EQ(s.records[k], want[k].second) << measure << " at " << k;
            ASSERT_EQ(s.values[k], want[k].first) << measure << " at " << k;
            ASSERT_EQ(s.weights[k], all[want[k].second][Var::adjwt5]);
        }
        // Counts the whole set, including the records left out of the sample for want of a weight
        // or a divisor.
        EXPECT_EQ(s.domainRecords, all.size());
    }
}

// Sets small enough to work out by hand: one building, two, all values equal, ties, none whose
// value is defined.
TEST(Percentiles, SmallSetsByHand) {
    // Energy per square foot: 1000 square feet and 1000 x value thousand Btu.
    auto building = [](int stratum, int psu, double weight, double value, double workers = 1) {
        // With 1000 square feet and 1000 * value of energy the first measure is value itself,
        // whatever the weight. The single fuels are all 0.
        return Building{stratum, psu, weight, 1000, workers, 0, 0, 0, 0, 1000 * value};
    };
    const double t1 = t95(1);
    const struct Case {
        const char* name;
        std::vector<Building> rows;
        std::vector<int> set; // records of the set
        int measure;
        std::vector<double> q, low, high; // at 5, 10, 25, 50, 75, 90, 95; no low: not by hand
        double mean, meanLow, meanHigh;
        int df;
    } cases[] = {
        // One building: its value everywhere, no interval.
        {"one",
         {building(1, 1, 2, 7), building(1, 2, 3, 9)},
         {0},
         0,
         std::vector<double>(7, 7),
         std::vector<double>(7, kNaN),
         std::vector<double>(7, kNaN),
         7,
         kNaN,
         kNaN,
         0},
        // Two of equal weight in the two units of one stratum: 1 and 3. The share at or below 1
        // is 1/2 with SE 1/2, so its interval spans everything; at or below 3 it is 1, no error.
        // The mean 2 has SE 1.
        {"two",
         {building(1, 1, 1, 1), building(1, 2, 1, 3)},
         {0, 1},
         0,
         {1, 1, 1, 1, 3, 3, 3},
         {1, 1, 1, 1, 3, 3, 3},
         {3, 3, 3, 3, 3, 3, 3},
         2,
         2 * std::exp(-t1 / 2),
         2 * std::exp(t1 / 2),
         1},
        // Four of one value in two strata: the value, with no error at all.
        {"all equal",
         {building(1, 1, 5, 4), building(1, 2, 1, 4), building(2, 3, 2, 4), building(2, 4, 7, 4)},
         {0, 1, 2, 3},
         0,
         std::vector<double>(7, 4),
         std::vector<double>(7, 4),
         std::vector<double>(7, 4),
         4,
         4,
         4,
         2},
        // Ties: 2, 2, 2, 5, 7 of weights 1, 1, 2, 3, 1 (of 8): the share at or below 2 is 1/2,
        // exactly the median's.
        {"ties",
         {building(1, 1, 1, 2), building(1, 2, 1, 2), building(2, 3, 2, 2), building(3, 5, 3, 5),
          building(3, 5, 1, 7), building(1, 2, 1, 1), building(2, 4, 1, 1), building(3, 6, 1, 1)},
         {0, 1, 2, 3, 4},
         0,
         {2, 2, 2, 2, 5, 7, 7},
         {},
         {},
         30.0 / 8,
         kNaN,
         kNaN,
         1},
        // Twenty of weight 0.1, 1 to 20 in ten units of two strata: 10 of them make half of
        // the weight, though 0.1 added ten times in doubles falls short of 1.
        {"tenths",
         [&] {
             // Records i and i + 10 share a unit, and even and odd i fall in different strata.
             // That makes five units of two records in each stratum, and 10 - 2 = 8 degrees of
             // freedom.
             std::vector<Building> b;
             for (int i = 0; i < 20; ++i)
                 b.push_back(building(1 + i % 2, i % 10, 0.1, i + 1));
             return b;
         }(),
         [] {
             std::vector<int> all(20);
             std::iota(all.begin(), all.end(), 0);
             return all;
         }(),
         0,
         {1, 2, 5, 10, 15, 18, 19},
         {},
         {},
         10.5,
         kNaN,
         kNaN,
         8},
        // No workers: nothing to show per worker.
        {"none",
         {building(1, 1, 1, 2, 0), building(1, 2, 1, 3, 0)},
         {0, 1},
         7,
         std::vector<double>(7, kNaN),
         std::vector<double>(7, kNaN),
         std::vector<double>(7, kNaN),
         kNaN,
         kNaN,
         kNaN,
         0},
    };
    for (const Case& c : cases) {
        const SmallSurvey db(c.rows);
        RecordSet domain(c.rows.size());
        for (int i : c.set)
            domain.set(static_cast<size_t>(i));
        // Weighted by buildings with non-users kept, as the figures worked by hand assume.
        const PercentileSummary s = percentiles(*db.store, domain, {c.measure});
        EXPECT_EQ(s.records, c.set.size()) << c.name;
        EXPECT_EQ(s.df, c.df) << c.name;
        for (std::size_t j = 0; j < 7; ++j) {
            const std::string p = std::string(c.name) + " p" + std::to_string(kPercentileLevels[j]);
            expectClose(s.points[j].value, c.q[j], p);
            // Cases without limits by hand still have them checked, by the comparison with
            // reference() below.
            if (!c.low.empty()) {
                expectClose(s.points[j].low, c.low[j], p + " low");
                expectClose(s.points[j].high, c.high[j], p + " high");
            }
        }
        expectClose(s.mean, c.mean, std::string(c.name) + " mean");
        if (!c.low.empty()) {
            expectClose(s.meanLow, c.meanLow, std::string(c.name) + " mean low");
            expectClose(s.meanHigh, c.meanHigh, std::string(c.name) + " mean high");
        }
        // And as the plain computation has it, for every choice.
        const std::vector<Record> all = readRecords(db.path(), true);
        // These buildings use no single fuel, so users only with measures 1 to 5 also tries an
        // empty sample on every case.
        for (const PercentileChoice& choice : everyChoice())
            expectSummary(percentiles(*db.store, domain, choice), reference(all, domain, choice),
                          caseName(c.name, choice));
    }
}

// R's figures for the records of percentiles_data.csv (made by percentiles_r.R): ties, a
// building without weight and one without floorspace, a stratum of one unit, sets of one and
// two buildings, both weightings, users only, with and without the design columns.
TEST(Percentiles, AgainstR) {
    std::vector<Row> rows;
    std::vector<int> pick;
    for (const auto& line : readCsv(QStringLiteral("percentiles_data.csv"))) {
        Row r;
        // The heading's names serve as column names. PBA5 must stay a text, as "02" read as a
        // number would no longer match the code of offices; pick only marks the members of the
        // smallest sets and is not stored.
        for (const auto& [name, text] : line)
            if (name == QLatin1String("PBA5"))
                r[name] = text;
            else if (name != QLatin1String("pick"))
                r[name] = text.toDouble();
        rows.push_back(std::move(r));
        pick.push_back(line.at(QStringLiteral("pick")).toInt());
    }
    // Stops the test if the file was read but gave few or no lines.
    ASSERT_GT(rows.size(), 300u);
    // The same rows twice, so the set of a case means the same buildings in either database.
    const SmallSurvey design(rows, true), approximate(rows, false);
    // Rebuilds by name the sets that R used. "two" takes every record with a pick of at least 1,
    // so it contains the record of "one".
    auto in = [&](const QString& set, std::size_t i) {
        const Row& r = rows[i];
        const bool office = r.at(QStringLiteral("PBA5")).toString() == QLatin1String("02");
        if (set == QLatin1String("all"))
            return true;
        if (set == QLatin1String("office"))
            return office;
        if (set == QLatin1String("officesouth"))
            return office && r.at(QStringLiteral("region5")).toDouble() == 3;
        if (set == QLatin1String("one"))
            return pick[i] == 1;
        if (set == QLatin1String("two"))
            return pick[i] >= 1;
        // An unknown name must not pass for an empty set.
        throw std::runtime_error("unknown set " + set.toStdString());
    };
    auto number = [](const QString& text) {
        return text == QLatin1String("NA") ? kNaN : text.toDouble();
    };
    const auto cases = readCsv(QStringLiteral("percentiles_r.csv"));
    ASSERT_GE(cases.size(), 50u);
    for (const auto& c : cases) {
        const QString set = c.at(QStringLiteral("set"));
        const SmallSurvey& db =
            c.at(QStringLiteral("design")) == QLatin1String("design") ? design : approximate;
        RecordSet domain(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (in(set, i))
                domain.set(i);
        const PercentileChoice choice{c.at(QStringLiteral("measure")).toInt(),
                                      PercentileWeight(c.at(QStringLiteral("weight")).toInt()),
                                      c.at(QStringLiteral("usersonly")) == QLatin1String("1")};
        const std::string what = c.at(QStringLiteral("design")).toStdString() + " " +
                                 caseName(set.toStdString(), choice);
        const PercentileSummary s = percentiles(*db.store, domain, choice);
        EXPECT_EQ(s.records, c.at(QStringLiteral("n")).toULongLong()) << what;
        EXPECT_EQ(s.reporting, c.at(QStringLiteral("reporting")).toULongLong()) << what;
        EXPECT_EQ(s.df, c.at(QStringLiteral("df")).toInt()) << what;
        // The columns are named by level, such as q50, low50, high50 and se50. at() throws if the
        // file lacks a level that the program returns.
        for (const PercentilePoint& p : s.points) {
            const QString l = QString::number(p.level);
            const std::string at = what + " p" + l.toStdString();
            expectClose(p.value, number(c.at(QStringLiteral("q") + l)), at);
            expectClose(p.low, number(c.at(QStringLiteral("low") + l)), at + " low");
            expectClose(p.high, number(c.at(QStringLiteral("high") + l)), at + " high");
            expectClose(p.se, number(c.at(QStringLiteral("se") + l)), at + " se");
        }
        expectClose(s.mean, number(c.at(QStringLiteral("mean"))), what + " mean");
        // reference() does not return the standard error of the mean, so this comparison with R is
        // the one that checks it.
        expectClose(s.meanSe, number(c.at(QStringLiteral("meanse"))), what + " mean se");
        expectClose(s.meanLow, number(c.at(QStringLiteral("meanlow"))), what + " mean low");
        expectClose(s.meanHigh, number(c.at(QStringLiteral("meanhigh"))), what + " mean high");
    }
}

// Each cell, margin and the total of a table of medians is the median of its own buildings, as
// the percentiles of that set give it; records whose codes lie outside the table are in none.
TEST(Percentiles, MedianTableAgainstItsSets) {
    const SurveyFixture fixture({});
    const auto store = SurveyStore::load(fixture.path());
    const Classification& pba = *store->classification(u"PBA5");
    const Classification& region = *store->classification(u"region5");
    // The last activity's code is then equal to rows, just outside the table. Its buildings must
    // be missing from the column margins and the total too, not only from the cells.
    const int rows = static_cast<int>(pba.values.size()) - 1; // the last activity left out
    const int cols = static_cast<int>(region.values.size());
    const std::vector<Record> all = readRecords(fixture.path(), true);
    const RecordSet every(store->records(), true);
    for (const PercentileChoice& choice :
         {PercentileChoice{0}, PercentileChoice{3, PercentileWeight::Floorspace, true},
          PercentileChoice{9}}) {
        const CrossTable t =
            medianTable(*store, every, choice, pba.codes, rows, region.codes, cols);
        ASSERT_EQ(t.cells.size(), static_cast<size_t>(rows * cols));
        auto check = [&](const CellEstimate& got, const QString& id,
                         const std::function<bool(std::size_t)>& in) {
            const std::string what = caseName(id.toStdString(), choice);
            // Rebuilds the set behind one figure of the table. The test on rows applies to every
            // set, so a column margin or the total also leaves out the last activity.
            RecordSet domain(store->records());
            for (std::size_t i = 0; i < store->records(); ++i)
                if (pba.codes[i] < rows && in(i))
                    domain.set(i);
            // A single level, so the summary has one point, the median.
            const int median[] = {50};
            const PercentileSummary s = percentiles(*store, domain, choice, median);
            const PercentilePoint& m = s.points.front();
            EXPECT_EQ(got.figure.id, id);
            EXPECT_EQ(got.records, s.records) << what;
            // The figure's n counts buildings with a value, while records above counts the whole
            // set.
            EXPECT_EQ(got.figure.n, static_cast<int>(s.reporting)) << what;
            EXPECT_EQ(got.figure.df, s.df) << what;
            EXPECT_EQ(got.units, s.units) << what;
            EXPECT_EQ(got.strata, s.strata) << what;
            expectClose(got.figure.estimate, m.value, what + " median");
            expectClose(got.figure.low, m.low, what + " low");
            expectClose(got.figure.high, m.high, what + " high");
            expectClose(got.figure.se, m.se, what + " se");
            // In percent of the median. The flag is 0 below 25, 1 from 25 to 50 inclusive and 2
            // above 50; an undefined error fails both comparisons and so gives 0.
            const double rse = 100 * m.se / std::abs(m.value);
            expectClose(got.figure.rse, rse, what + " rse");
            EXPECT_EQ(got.figure.flag, rse > 50 ? 2 : rse >= 25 ? 1 : 0) << what;
            EXPECT_TRUE(std::isnan(got.figure.deff)) << what;
            // Ties the error to the table's own limits, which can be done only where t95 has a
            // degree of freedom to work with.
            if (s.df >= 1)
                expectClose(got.figure.se, (m.high - m.low) / (2 * t95(s.df)), what);
        };
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                check(t.cell(r, c), QStringLiteral("cell:%1:%2").arg(r).arg(c),
                      [&](std::size_t i) { return pba.codes[i] == r && region.codes[i] == c; });
        for (int r = 0; r < rows; ++r)
            check(t.rowMargins[static_cast<size_t>(r)], QStringLiteral("row:%1").arg(r),
                  [&](std::size_t i) { return pba.codes[i] == r; });
        for (int c = 0; c < cols; ++c)
            check(t.colMargins[static_cast<size_t>(c)], QStringLiteral("col:%1").arg(c),
                  [&](std::size_t i) { return region.codes[i] == c; });
        // The condition accepts every record, yet the total's set is still cut to the table's rows
        // inside check.
        check(t.total, QStringLiteral("total"), [](std::size_t) { return true; });
        // The plain computation agrees on the total too.
        RecordSet kept(store->records());
        // The same buildings as the total's set. Here they go to reference(), so the table is not
        // checked against percentiles() alone.
        for (std::size_t i = 0; i < store->records(); ++i)
            if (pba.codes[i] < rows)
                kept.set(i);
        const int median[] = {50};
        const Expected want = reference(all, kept, choice, median);
        EXPECT_FALSE(t.design.approximateDesign);
        EXPECT_EQ(t.design.singleUnitStrata, want.singleUnitStrata);
        expectClose(t.total.figure.estimate, want.q[0], caseName("total", choice));
        expectClose(t.total.figure.low, want.low[0], caseName("total low", choice));
        expectClose(t.total.figure.high, want.high[0], caseName("total high", choice));
    }
}

// The lists that callers choose from, and the choices that must be refused with an Error.
TEST(Percentiles, Choices) {
    ASSERT_EQ(percentileMeasures().size(), 10u);
    for (int m = 0; m < 10; ++m)
        EXPECT_EQ(usersOnlyApplies(m), m < 8) << m;
    EXPECT_FALSE(usersOnlyApplies(10));
    ASSERT_EQ(percentileWeightCaptions().size(), 2u);
    EXPECT_EQ(percentileWeightCaptions()[0], QStringLiteral("buildings"));
    EXPECT_EQ(percentileWeightCaptions()[1], QStringLiteral("floorspace"));

    // One valid building, so each refusal below comes from the argument and not from the data.
    const SmallSurvey db(std::vector<Building>{{1, 1, 1, 1000, 1, 0, 0, 0, 0, 5000}});
    const RecordSet one(1, true);
    // Measures run from 0 to 9, so 10 and -1 are the nearest wrong ones on either side.
    EXPECT_THROW(percentiles(*db.store, one, {10}), Error);
    EXPECT_THROW(percentiles(*db.store, one, {-1}), Error);
    // A set of two records does not fit a table of one.
    EXPECT_THROW(percentiles(*db.store, RecordSet(2, true), {0}), Error);
    // Levels are percentages, and 101 lies just above the highest possible share.
    const int beyond[] = {101};
    EXPECT_THROW(percentiles(*db.store, one, {0}, beyond), Error);
}

// The stop is requested before any work begins, so the outcome does not depend on timing: each
// entry point must notice the token and throw Cancelled instead of returning figures.
TEST(Percentiles, StopsWhenAsked) {
    const auto store = SurveyStore::load(kesta::test::bundledDatabase());
    const RecordSet every(store->records(), true);
    std::stop_source stop;
    stop.request_stop();
    WorkOptions options;
    options.stop = stop.get_token();
    const Classification& pba = *store->classification(u"PBA5");
    EXPECT_THROW(percentiles(*store, every, {0}, kPercentileLevels, options), Cancelled);
    // Taken without the stopped options so that it completes; the next call then shows that
    // summarizing a finished sample stops by itself.
    const PercentileSample sample = percentileSample(*store, every, {0});
    EXPECT_THROW(summarizePercentiles(*store, sample, kPercentileLevels, options), Cancelled);
    // This form takes the classifications themselves instead of codes and counts. Activity serves
    // as both rows and columns, since only the stop matters here.
    EXPECT_THROW(medianTable(*store, every, {0}, pba, pba, options), Cancelled);
}
