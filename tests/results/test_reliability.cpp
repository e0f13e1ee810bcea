#include "support/sql_estimator.h"
#include "survey/interval.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace kesta;

namespace {

const char* const kValueColumns[] = {"sqft5",  "nwker5",  "elbtu5", "ngbtu5", "fkbtu5", "stbtu5",
                                     "hwbtu5", "mfbtu5",  "elexp",  "ngexp",  "fkexp",  "stexp",
                                     "hwexp",  "bulbs",   "fluors", "cflrs",  "hids",   "otlts",
                                     "bulbsf", "fluorsf", "cflrsf", "hidsf",  "otltsf"};

/// One record of `main`; the values are already weighted, as in the survey table.
struct Rec {
    int stratum = 0, psu = 0;
    double w = 0;
    QString pba;
    int region = 0;
    int yr = 0;
    std::map<QString, double> v;
    double operator[](const char* c) const {
        const auto it = v.find(QString::fromLatin1(c));
        return it == v.end() ? 0.0 : it->second;
    }
};

/// A database file holding `main` with the given records, with or without the design columns.
class FixtureDb {
public:
    FixtureDb(const std::vector<Rec>& recs, bool design = true) {
        m_path = m_dir.filePath(QStringLiteral("kesta.mdb"));
        QFile f(m_path);
        f.open(QIODevice::WriteOnly);
        f.close();
        Database db = Database::openFile(m_path);
        QString create = QStringLiteral("create table main (");
        if (design)
            create += QStringLiteral("stratum5 integer, psu5 integer, ");
        create += QStringLiteral("adjwt5 real, n integer, PBA5 text, region5 integer, "
                                 "yrconc5 integer");
        for (const char* c : kValueColumns)
            create += QStringLiteral(", ") + QLatin1String(c) + QStringLiteral(" real");
        db.exec(create + QLatin1Char(')'));
        for (const Rec& r : recs) {
            QVariantList p;
            QStringList cols, marks;
            auto add = [&](const QString& c, const QVariant& v) {
                cols << c;
                marks << QStringLiteral("?");
                p << v;
            };
            if (design) {
                add(QStringLiteral("stratum5"), r.stratum);
                add(QStringLiteral("psu5"), r.psu);
            }
            add(QStringLiteral("adjwt5"), r.w);
            add(QStringLiteral("n"), 1);
            add(QStringLiteral("PBA5"), r.pba);
            add(QStringLiteral("region5"), r.region);
            add(QStringLiteral("yrconc5"), r.yr);
            for (const char* c : kValueColumns)
                add(QString::fromLatin1(c), r[c]);
            db.exec(QStringLiteral("insert into main (") + cols.join(QLatin1Char(',')) +
                        QStringLiteral(") values (") + marks.join(QLatin1Char(',')) +
                        QLatin1Char(')'),
                    p);
        }
    }
    Database open() const { return Database::openFile(m_path); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

const Figure& byId(const Reliability& r, const QString& id) {
    for (const Figure& f : r.panel)
        if (f.id == id)
            return f;
    for (const auto& grid : r.grids)
        for (const auto& row : grid)
            for (const Figure& f : row)
                if (f.id == id)
                    return f;
    throw std::runtime_error("no figure " + id.toStdString());
}

void expectClose(double got, double want, const std::string& what) {
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << what << ": " << got;
        return;
    }
    EXPECT_LE(std::abs(got - want), 1e-9 * std::max(std::abs(want), 1e-300) + 1e-300)
        << what << ": got " << got << ", want " << want;
}

// ---------------------------------------------------------------------------------------------
// A design small enough to work out by hand. Stratum 1: unit 1 holds a and b, unit 2 holds c.
// Stratum 2: units 1, 2, 3 hold d, e, f. Stratum 3: one unit holding g.
//   record  stratum psu  adjwt5  sqft5  nwker5  region
//   a       1       1    10      1000   20      1
//   b       1       1    10      3000   40      2
//   c       1       2    20      4000   60      1
//   d       2       1    5       500    0       2
//   e       2       2    5       1500   10      1
//   f       2       3    10      1000   10      1
//   g       3       1    7       700    7       3
std::vector<Rec> handDesign() {
    auto rec = [](int s, int u, double w, double sqft, double wk, int region) {
        Rec r;
        r.stratum = s;
        r.psu = u;
        r.w = w;
        r.region = region;
        r.pba = QStringLiteral("02");
        r.v[QStringLiteral("sqft5")] = sqft;
        r.v[QStringLiteral("nwker5")] = wk;
        return r;
    };
    return {rec(1, 1, 10, 1000, 20, 1), rec(1, 1, 10, 3000, 40, 2), rec(1, 2, 20, 4000, 60, 1),
            rec(2, 1, 5, 500, 0, 2),    rec(2, 2, 5, 1500, 10, 1),  rec(2, 3, 10, 1000, 10, 1),
            rec(3, 1, 7, 700, 7, 3)};
}

TEST(Reliability, HandWorkedDesignAllBuildings) {
    const FixtureDb fx(handDesign());
    const Reliability r = estimateReliability(fx.open(), QStringLiteral("WHERE ()"));
    EXPECT_FALSE(r.design.approximateDesign);
    // Stratum 3 has one unit: it adds nothing and is flagged.
    EXPECT_EQ(r.design.singleUnitStrata, 1);

    // Buildings, B = 67. Unit totals: stratum 1: 20, 20 (no spread); stratum 2: 5, 5, 10, mean
    // 20/3, squares (25 + 25 + 100) / 9 = 50/3, times 3/2 = 25. v = 25, SE = 5 buildings.
    const Figure& b = byId(r, QStringLiteral("nbuildings"));
    expectClose(b.estimate, 0.067, "B");
    expectClose(b.se, 0.005, "SE B");
    expectClose(b.rse, 100 * 5.0 / 67, "RSE B");
    // Six units hold records, in three strata: 3 degrees of freedom, t = 3.18245 (R: qt(.975,
    // 3)); the interval is 0.067 exp(+-t 0.005 / 0.067).
    EXPECT_EQ(b.df, 3);
    const double t3 = 3.182446305284263;
    expectClose(b.low, 0.067 * std::exp(-t3 * 0.005 / 0.067), "low B");
    expectClose(b.high, 0.067 * std::exp(t3 * 0.005 / 0.067), "high B");
    EXPECT_EQ(b.n, 7);
    EXPECT_EQ(b.flag, 0);
    // Every record counts one building per unit of weight: no variance under simple random
    // sampling, so no design effect.
    EXPECT_TRUE(std::isnan(b.deff));

    // Floorspace, 11,700. Stratum 1: 4000, 4000; stratum 2: 500, 1500, 1000, mean 1000,
    // squares 500000, times 3/2 = 750000.
    const Figure& fl = byId(r, QStringLiteral("floorspace"));
    expectClose(fl.estimate, 0.0117, "F");
    expectClose(fl.se, std::sqrt(750000.0) * 1e-6, "SE F");
    // Simple random sampling: N = 67, n = 7, sum of sqft^2 / w = 1e5 + 9e5 + 8e5 + 5e4 +
    // 4.5e5 + 1e5 + 7e4 = 2.47e6; V = (67 * 2.47e6 - 11700^2) / 6 = 28.6e6 / 6.
    expectClose(fl.deff, 750000.0 / (28.6e6 / 6), "deff F");
    EXPECT_EQ(fl.n, 7);
}

TEST(Reliability, HandWorkedRatioInADomainWithOneUnitPerStratum) {
    const FixtureDb fx(handDesign());
    // Region 2: b (stratum 1, unit 1) and d (stratum 2, unit 1); every other unit counts 0.
    const Reliability r = estimateReliability(fx.open(), QStringLiteral("WHERE (([region5] = 2))"));
    EXPECT_EQ(r.design.singleUnitStrata, 0); // stratum 3 holds no record of the domain

    // Buildings 15. Stratum 1: 10, 0, mean 5, squares 50, times 2 = 100; stratum 2: 5, 0, 0,
    // mean 5/3, squares 150/9, times 3/2 = 25. v = 125, RSE = 100 sqrt(125) / 15 = 74.5: flag 2.
    const Figure& b = byId(r, QStringLiteral("nbuildings"));
    expectClose(b.estimate, 0.015, "B");
    expectClose(b.se, std::sqrt(125.0) * 1e-3, "SE B");
    EXPECT_EQ(b.flag, 2);
    EXPECT_EQ(b.n, 2);

    // Floorspace per building R = 3500 / 15 = 700/3 (thousand square feet: times 1e-3).
    // z = y - R x per unit: stratum 1: 3000 - 7000/3 = 2000/3 and 0, deviations +-1000/3,
    // squares 2e6/9, times 2 = 4e6/9; stratum 2: 500 - 3500/3 = -2000/3, 0, 0, mean -2000/9,
    // squares (16e6 + 4e6 + 4e6) / 81 = 8e6/27, times 3/2 = 4e6/9. v = 8e6/9 / 15^2 = 8e6/2025.
    // RSE = 100 sqrt(3950.6) / 233.3 = 26.9: flag 1.
    const Figure& pb = byId(r, QStringLiteral("floorspaceperbld"));
    expectClose(pb.estimate, 700.0 / 3 * 1e-3, "F/B");
    expectClose(pb.se, std::sqrt(8e6 / 2025) * 1e-3, "SE F/B");
    // RSE 26.9% would flag it 1, but two units in two strata leave no degree of freedom: no
    // interval, and flagged as unreliable whatever the RSE.
    EXPECT_EQ(pb.df, 0);
    EXPECT_TRUE(std::isnan(pb.low) && std::isnan(pb.high));
    EXPECT_EQ(pb.flag, 2);
    EXPECT_EQ(pb.n, 2);
    EXPECT_EQ(pb.reporting, 2);

    // Workers: b 40, d 0; both records are the set's, one reports workers, and floorspace per
    // worker divides by 40.
    EXPECT_EQ(byId(r, QStringLiteral("nworkers")).n, 2);
    EXPECT_EQ(byId(r, QStringLiteral("nworkers")).reporting, 1);
    expectClose(byId(r, QStringLiteral("floorspaceperworker")).estimate, 3500.0 / 40, "F/W");

    // A domain inside the single-unit stratum: estimated, without variance, and flagged.
    const Reliability g = estimateReliability(fx.open(), QStringLiteral("WHERE (([region5] = 3))"));
    EXPECT_EQ(g.design.singleUnitStrata, 1);
    expectClose(byId(g, QStringLiteral("floorspace")).estimate, 700e-6, "F g");
    EXPECT_EQ(byId(g, QStringLiteral("floorspace")).se, 0);
}

// ---------------------------------------------------------------------------------------------
// The textbook formulas, worked out here record by record, against the module.

double expenditure(const Rec& r) {
    return r["elexp"] + r["ngexp"] + r["fkexp"] + r["stexp"] + r["hwexp"];
}

using Value = std::function<double(const Rec&)>;
using Domain = std::function<bool(const Rec&)>;

Value column(const char* c) {
    const QString name = QString::fromLatin1(c);
    if (name == QLatin1String("adjwt5"))
        return [](const Rec& r) { return r.w; };
    return [c](const Rec& r) { return r[c]; };
}

struct Truth {
    double estimate, se, deff;
    int n;         // records of the domain
    int reporting; // of those, records with a non-zero numerator
    int df;        // units holding records of the domain less their strata
};

/// v = sum_h n_h / (n_h - 1) sum_i (z_hi - zbar_h)^2 over every unit of the design (or every
/// record as its own unit in one stratum); deff against N^2 s^2 / n, s^2 the weighted variance
/// (divisor n - 1) of the unweighted domain variable.
Truth textbook(const std::vector<Rec>& recs, const Domain& dom, const Value& num, const Value& den,
               double scale, bool approximate, bool countAll = false) {
    double y = 0, x = 0, nw = 0;
    int n = 0, reporting = 0;
    std::set<std::pair<int, int>> domainUnits;
    std::set<int> domainStrata;
    for (size_t k = 0; k < recs.size(); ++k) {
        const Rec& r = recs[k];
        nw += r.w;
        if (!dom(r))
            continue;
        domainUnits.insert(approximate ? std::pair(0, static_cast<int>(k))
                                       : std::pair(r.stratum, r.psu));
        domainStrata.insert(approximate ? 0 : r.stratum);
        y += num(r);
        if (den)
            x += den(r);
        ++n;
        if (countAll || num(r) != 0)
            ++reporting;
    }
    const double ratio = den ? y / x : 0;
    auto z = [&](const Rec& r) {
        if (!dom(r))
            return 0.0;
        return den ? (num(r) - ratio * den(r)) / x : num(r);
    };
    std::map<int, std::map<int, double>> units;
    for (size_t k = 0; k < recs.size(); ++k) {
        const Rec& r = recs[k];
        if (approximate)
            units[0][static_cast<int>(k)] += z(r);
        else
            units[r.stratum][r.psu] += z(r);
    }
    double v = 0;
    for (const auto& [h, us] : units) {
        const double nh = static_cast<double>(us.size());
        if (nh < 2)
            continue;
        double mean = 0;
        for (const auto& [i, t] : us)
            mean += t / nh;
        double ss = 0;
        for (const auto& [i, t] : us)
            ss += (t - mean) * (t - mean);
        v += nh / (nh - 1) * ss;
    }
    const double nrec = static_cast<double>(recs.size());
    double m1 = 0, m2 = 0;
    for (const Rec& r : recs) {
        const double e = z(r) / r.w; // the record's own value
        m1 += r.w * e / nw;
        m2 += r.w * e * e / nw;
    }
    // Nothing but rounding is left when every record has the same own value.
    const double s2 = m2 - m1 * m1 > 1e-12 * m2 ? nrec / (nrec - 1) * (m2 - m1 * m1) : NAN;
    const double srs = nw * nw * s2 / nrec;
    const int df = static_cast<int>(domainUnits.size() - domainStrata.size());
    return {scale * (den ? ratio : y), std::abs(scale) * std::sqrt(v), v / srs, n, reporting, df};
}

/// A pseudo-random design: 6 strata of 1 to 4 units of 1 to 4 records; stratum 6 has one unit.
std::vector<Rec> randomDesign() {
    quint64 seed = 12345;
    auto next = [&seed]() {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    const QString pbas[] = {QStringLiteral("02"), QStringLiteral("05"), QStringLiteral("14")};
    std::vector<Rec> recs;
    for (int h = 1; h <= 6; ++h) {
        const int units = h == 6 ? 1 : 2 + static_cast<int>(next() * 3);
        for (int u = 1; u <= units; ++u) {
            const int n = 1 + static_cast<int>(next() * 4);
            for (int k = 0; k < n; ++k) {
                Rec r;
                r.stratum = h;
                r.psu = u;
                r.w = 50 + 900 * next();
                r.pba = pbas[static_cast<int>(next() * 3)];
                r.region = 1 + static_cast<int>(next() * 4);
                r.yr = 1 + static_cast<int>(next() * 11);
                const double sqft = 2000 + 90000 * next();
                r.v[QStringLiteral("sqft5")] = sqft * r.w;
                r.v[QStringLiteral("nwker5")] = std::floor(sqft / 500 * next()) * r.w;
                double mf = 0;
                for (const char* c : {"elbtu5", "ngbtu5", "fkbtu5", "stbtu5", "hwbtu5"}) {
                    const double e = next() < 0.3 ? 0 : sqft * 100 * next();
                    r.v[QString::fromLatin1(c)] = e * r.w;
                    mf += e;
                }
                r.v[QStringLiteral("mfbtu5")] = mf * r.w;
                for (const char* c : {"elexp", "ngexp", "fkexp", "stexp", "hwexp"})
                    r.v[QString::fromLatin1(c)] = next() < 0.3 ? 0 : sqft * next() * r.w;
                for (const char* c : {"bulbs", "fluors", "cflrs", "hids", "otlts"}) {
                    const bool has = next() < 0.6;
                    r.v[QString::fromLatin1(c)] = has ? r.w : 0;
                    r.v[QString::fromLatin1(c) + QLatin1Char('f')] =
                        has ? sqft * 100 * next() * r.w : 0;
                }
                recs.push_back(r);
            }
        }
    }
    return recs;
}

/// Every figure of the panel and the grids, defined again from the survey table's columns.
struct Expected {
    QString id;
    Value num, den;
    double scale;
    bool countAll = false;
    double whole = 0; // a share of this whole (the lighting percentages: 100)
};

std::vector<Expected> allFigures() {
    const Value w = column("adjwt5"), sq = column("sqft5"), wk = column("nwker5");
    std::vector<Expected> out = {
        {QStringLiteral("nbuildings"), w, {}, 1e-3, true},
        {QStringLiteral("nworkers"), wk, {}, 1e-3},
        {QStringLiteral("floorspace"), sq, {}, 1e-6},
        {QStringLiteral("floorspaceperbld"), sq, w, 1e-3},
        {QStringLiteral("floorspaceperworker"), sq, wk, 1},
    };
    const char* btu[] = {"elbtu5", "elbtu5", "ngbtu5", "fkbtu5", "stbtu5", "hwbtu5", "mfbtu5"};
    for (int row = 1; row <= 7; ++row) {
        const Value v = column(btu[row - 1]);
        const double f = row == 1 ? 3.02 : 1;
        const QString p = QStringLiteral("consumption:%1:").arg(row);
        out.push_back({p + QLatin1Char('1'), v, {}, f * 1e-9});
        out.push_back({p + QLatin1Char('2'), v, w, f * 1e-3});
        out.push_back({p + QLatin1Char('3'), v, sq, f});
        out.push_back({p + QLatin1Char('4'), v, wk, f * 1e-3});
    }
    const char* exp[] = {"elexp", "ngexp", "fkexp", "stexp", "hwexp"};
    for (int row = 2; row <= 7; ++row) {
        const Value v = row == 7 ? Value(expenditure) : column(exp[row - 2]);
        const QString p = QStringLiteral("expenditures:%1:").arg(row);
        out.push_back({p + QLatin1Char('1'), v, {}, 1e-6});
        out.push_back({p + QLatin1Char('2'), v, w, 1});
        out.push_back({p + QLatin1Char('3'), v, sq, 1});
        out.push_back({p + QLatin1Char('4'), v, wk, 1});
    }
    const char* kinds[][2] = {{"bulbs", "bulbsf"},
                              {"fluors", "fluorsf"},
                              {"cflrs", "cflrsf"},
                              {"hids", "hidsf"},
                              {"otlts", "otltsf"}};
    for (int row = 1; row <= 5; ++row) {
        const QString p = QStringLiteral("lighting:%1:").arg(row);
        out.push_back({p + QLatin1Char('1'), column(kinds[row - 1][0]), {}, 1e-3});
        out.push_back({p + QLatin1Char('2'), column(kinds[row - 1][1]), {}, 1e-8});
        out.push_back({p + QLatin1Char('3'), column(kinds[row - 1][1]), sq, 1, false, 100});
    }
    return out;
}

struct DomainCase {
    const char* name;
    const char* clause;
    Domain dom;
};

const DomainCase kDomains[] = {
    {"all", "WHERE ()", [](const Rec&) { return true; }},
    {"region 2", "WHERE (([region5] = 2))", [](const Rec& r) { return r.region == 2; }},
    {"two activities", "WHERE (((PBA5 = \"02\" OR PBA5 = \"05\")) AND ([yrconc5] > 3))",
     [](const Rec& r) {
         return (r.pba == QLatin1String("02") || r.pba == QLatin1String("05")) && r.yr > 3;
     }},
};

void expectFigure(const Figure& f, const Truth& t, const std::string& what, double whole = 0) {
    expectClose(f.estimate, t.estimate, what + " estimate");
    expectClose(f.se, t.se, what + " SE");
    expectClose(f.deff, t.deff, what + " deff");
    // The interval is Student's t with the domain's degrees of freedom, on the log scale, or
    // for a share on the logit scale (their arithmetic has tests of its own).
    EXPECT_EQ(f.df, t.df) << what;
    const Interval ci = whole > 0 ? shareInterval(t.estimate, t.se, t.df, whole)
                                  : interval(t.estimate, t.se, t.df, IntervalScale::Log);
    expectClose(f.low, ci.low, what + " low");
    expectClose(f.high, ci.high, what + " high");
    EXPECT_EQ(f.n, t.n) << what;
    EXPECT_EQ(f.reporting, t.reporting) << what;
    const double rse = t.estimate != 0 ? 100 * t.se / std::abs(t.estimate) : NAN;
    EXPECT_EQ(f.flag, (t.n > 0 && t.df < 1) || rse > 50 ? 2 : rse >= 25 ? 1 : 0) << what;
}

TEST(Reliability, EveryFigureMatchesTheTextbookFormulas) {
    const std::vector<Rec> recs = randomDesign();
    for (bool design : {true, false}) {
        const FixtureDb fx(recs, design);
        for (const DomainCase& dc : kDomains) {
            const Reliability r = estimateReliability(fx.open(), QString::fromLatin1(dc.clause));
            EXPECT_EQ(r.design.approximateDesign, !design);
            int figures = 0;
            for (const Expected& e : allFigures()) {
                const Truth t = textbook(recs, dc.dom, e.num, e.den, e.scale, !design, e.countAll);
                expectFigure(byId(r, e.id), t,
                             std::string(dc.name) + (design ? "" : " approx") + " " +
                                 e.id.toStdString(),
                             e.whole);
                ++figures;
            }
            EXPECT_EQ(figures, 5 + 28 + 24 + 15);
            EXPECT_TRUE(r.grids[1][0][0].id.isEmpty()); // the expenditures grid's empty row
        }
    }
}

TEST(Reliability, DistributionBarsMatchTheTextbookFormulas) {
    const std::vector<Rec> recs = randomDesign();
    const Value w = column("adjwt5"), sq = column("sqft5"), wk = column("nwker5"),
                mf = column("mfbtu5");
    struct MeasureCase {
        const char* entry;
        Value num, den;
        double scale;
        bool countAll;
    };
    const MeasureCase measures[] = {
        {"Total Sq. Ft.", sq, {}, 1e-6, false},
        {"Number of Buildings", w, {}, 1, true},
        {"Average Building Size", sq, w, 1, false},
        {"KBtus Per SqFt", mf, sq, 1, false},
        {"MBtus Per Bld", mf, w, 1e-3, false},
        {"MBtus Per Worker", mf, wk, 1e-3, false},
        {"TBtus Total Energy", mf, {}, 1e-9, false},
        {"Energy Cost Per SqFt", expenditure, sq, 1, false},
    };
    const FixtureDb fx(recs);
    const Domain set = kDomains[2].dom;
    const QString clause = QString::fromLatin1(kDomains[2].clause);
    for (const MeasureCase& m : measures) {
        const BarsReliability regions = distributionReliability(
            fx.open(), clause, QStringLiteral("region"), QString::fromLatin1(m.entry));
        std::vector<int> present;
        for (int g = 1; g <= 4; ++g)
            if (std::any_of(recs.begin(), recs.end(),
                            [&](const Rec& r) { return set(r) && r.region == g; }))
                present.push_back(g);
        ASSERT_GE(present.size(), 3u);
        ASSERT_EQ(regions.bars.size(), present.size()) << m.entry;
        for (size_t i = 0; i < present.size(); ++i) {
            const int g = present[i];
            const Figure& f = regions.bars[i];
            EXPECT_EQ(f.label, QString::number(g));
            const Truth t = textbook(
                recs, [&](const Rec& r) { return set(r) && r.region == g; }, m.num, m.den, m.scale,
                false, m.countAll);
            expectFigure(f, t, std::string(m.entry) + " region " + std::to_string(g));
        }
    }

    // Activities come back in the order of their codes, only those with buildings of the set.
    const BarsReliability pba =
        distributionReliability(fx.open(), QStringLiteral("WHERE ((PBA5 <> \"05\"))"),
                                QStringLiteral("pba"), QStringLiteral("Number of Buildings"));
    ASSERT_EQ(pba.bars.size(), 2u);
    EXPECT_EQ(pba.bars[0].id, QStringLiteral("pba:02"));
    EXPECT_EQ(pba.bars[1].id, QStringLiteral("pba:14"));
    const bool inSix = std::any_of(recs.begin(), recs.end(), [](const Rec& r) {
        return r.stratum == 6 && r.pba != QLatin1String("05");
    });
    EXPECT_EQ(pba.design.singleUnitStrata, inSix ? 1 : 0);
    EXPECT_EQ(distributionReliability(fx.open(), QStringLiteral("WHERE ()"), QStringLiteral("pba"),
                                      QStringLiteral("Total Sq. Ft."))
                  .design.singleUnitStrata,
              1);

    // The fuel split: the consumption grid's per-square-foot cells of rows 2 to 5.
    const Reliability grid = estimateReliability(fx.open(), clause);
    const BarsReliability fuel =
        distributionReliability(fx.open(), clause, QStringLiteral("fuel"), QString());
    ASSERT_EQ(fuel.bars.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fuel.bars[i].estimate, grid.grids[0][i + 1][2].estimate);
        EXPECT_EQ(fuel.bars[i].se, grid.grids[0][i + 1][2].se);
    }

    EXPECT_THROW(distributionReliability(fx.open(), clause, QStringLiteral("pba"),
                                         QStringLiteral("Nothing")),
                 Error);
    EXPECT_THROW(distributionReliability(fx.open(), clause, QStringLiteral("owner"),
                                         QStringLiteral("Number of Buildings")),
                 Error);
}

TEST(Reliability, EmptyDomain) {
    const FixtureDb fx(randomDesign());
    const QString none = QStringLiteral("WHERE (([region5] = 9))");
    const Reliability r = estimateReliability(fx.open(), none);
    const Figure& b = byId(r, QStringLiteral("nbuildings"));
    EXPECT_EQ(b.estimate, 0);
    EXPECT_EQ(b.se, 0);
    EXPECT_TRUE(std::isnan(b.rse));
    EXPECT_EQ(b.n, 0);
    EXPECT_EQ(b.flag, 0);
    const Figure& ratio = byId(r, QStringLiteral("consumption:7:2"));
    EXPECT_TRUE(std::isnan(ratio.estimate));
    EXPECT_EQ(ratio.flag, 0);
    EXPECT_EQ(r.design.singleUnitStrata, 0);
    EXPECT_TRUE(distributionReliability(fx.open(), none, QStringLiteral("vintage"),
                                        QStringLiteral("Total Sq. Ft."))
                    .bars.empty());

    // A table without records at all.
    const FixtureDb empty({});
    const Reliability e = estimateReliability(empty.open(), QStringLiteral("WHERE ()"));
    EXPECT_EQ(byId(e, QStringLiteral("floorspace")).estimate, 0);
}

TEST(Reliability, WithoutDesignColumnsEachRecordIsItsOwnUnit) {
    // Equal weights: the approximate design is simple random sampling with replacement, so
    // every design effect is 1. Records: sqft 100, 300, 200, 600 (weight 10 each), region 1, 1,
    // 2, 2. Floorspace of region 1: z = 100, 300, 0, 0, mean 100, squares 0 + 40000 + 10000 +
    // 10000 = 60000, times 4/3: v = 80000.
    std::vector<Rec> recs;
    const double sq[] = {100, 300, 200, 600};
    for (int k = 0; k < 4; ++k) {
        Rec r;
        r.w = 10;
        r.region = k < 2 ? 1 : 2;
        r.v[QStringLiteral("sqft5")] = sq[k];
        r.v[QStringLiteral("nwker5")] = 10 * (k + 1);
        recs.push_back(r);
    }
    const FixtureDb fx(recs, false);
    const Reliability r = estimateReliability(fx.open(), QStringLiteral("WHERE ([region5] = 1)"));
    EXPECT_TRUE(r.design.approximateDesign);
    const Figure& f = byId(r, QStringLiteral("floorspace"));
    expectClose(f.se, std::sqrt(80000.0) * 1e-6, "SE F");
    expectClose(f.deff, 1, "deff F");
    expectClose(byId(r, QStringLiteral("floorspaceperworker")).deff, 1, "deff F/W");
    expectClose(byId(r, QStringLiteral("nbuildings")).deff, 1, "deff B");
}

} // namespace
