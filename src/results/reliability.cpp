#include "results/reliability.h"

#include "results/numfmt.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace kesta {

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr double kZ95 = 1.96;

const QString kWeight = QStringLiteral("[adjwt5]");
const QString kSqft = QStringLiteral("[sqft5]");
const QString kWorkers = QStringLiteral("[nwker5]");
// The sum of the five fuels' expenditures, as the expenditures grid's "Total Main Fuels" row and
// the cost measure of the distributions add them. A Null expenditure adds nothing, as in a sum.
const QString kExpenditure =
    QStringLiteral("(coalesce([elexp], 0) + coalesce([ngexp], 0) + coalesce([fkexp], 0) + "
                   "coalesce([stexp], 0) + coalesce([hwexp], 0))");

/// A figure: scale x num, or scale x num / den when den is given; num and den are column
/// expressions of `main` summed over the domain.
struct Spec {
    QString id;
    QString label;
    QString num;
    QString den;
    double scale = 1;
};

/// The figures of one evaluation, the variables (column expressions) they sum and the pairs
/// of variables whose cross-products their variances need.
class Plan {
public:
    struct Item {
        Spec spec;
        int a = 0, b = -1;          // variables of numerator and denominator (-1: a total)
        int aa = 0, ab = 0, bb = 0; // their pairs
    };

    int add(Spec s) {
        Item it;
        it.a = variable(s.num);
        it.aa = pair(it.a, it.a);
        if (!s.den.isEmpty()) {
            it.b = variable(s.den);
            it.ab = pair(it.a, it.b);
            it.bb = pair(it.b, it.b);
        }
        it.spec = std::move(s);
        m_items.push_back(std::move(it));
        return static_cast<int>(m_items.size()) - 1;
    }

    const std::vector<Item>& items() const { return m_items; }
    const QStringList& variables() const { return m_vars; }
    const std::vector<std::pair<int, int>>& pairs() const { return m_pairs; }

private:
    int variable(const QString& expr) {
        const int i = static_cast<int>(m_vars.indexOf(expr));
        if (i >= 0)
            return i;
        m_vars << expr;
        return static_cast<int>(m_vars.size()) - 1;
    }
    int pair(int a, int b) {
        const std::pair<int, int> p{std::min(a, b), std::max(a, b)};
        const auto it = std::find(m_pairs.begin(), m_pairs.end(), p);
        if (it != m_pairs.end())
            return static_cast<int>(it - m_pairs.begin());
        m_pairs.push_back(p);
        return static_cast<int>(m_pairs.size()) - 1;
    }

    std::vector<Item> m_items;
    QStringList m_vars;
    std::vector<std::pair<int, int>> m_pairs;
};

/// What the variance needs from one stratum: its number of units, and over the domain the sums
/// of the unit totals and their centred cross-products sum_i (t_ia - mean_a)(t_ib - mean_b).
struct StratumSums {
    double units = 0;
    bool domain = false;
    std::vector<double> sum;
    std::vector<double> cross;
};

/// Everything the figures of one domain need.
struct DomainSums {
    std::vector<StratumSums> strata;
    double records = 0;          // domain records
    std::vector<double> nonZero; // domain records with a non-zero value, per variable
    std::vector<double> inverse; // sum over the domain of x_a x_b / adjwt5, per pair
};

/// The whole sample, whatever the domain: the denominators of the simple random sampling
/// variance.
struct Sample {
    double records = 0;
    double weight = 0;
};

double number(const Snapshot& s, const QString& name) {
    const QVariant v = s.field(name);
    return v.isNull() ? 0.0 : v.toDouble();
}

/// A key for a value of `stratum5`, `psu5` or the grouped column that keeps Null apart from
/// the empty text.
QString keyOf(const QVariant& v) {
    return v.isNull() ? QStringLiteral("N") : QLatin1Char('V') + v.toString();
}

/// SQLite's order of values: Null, then numbers, then texts.
bool lessValue(const QVariant& x, const QVariant& y) {
    auto rank = [](const QVariant& v) {
        return v.isNull() ? 0 : v.typeId() == QMetaType::QString ? 2 : 1;
    };
    if (rank(x) != rank(y))
        return rank(x) < rank(y);
    if (rank(x) == 1)
        return x.toDouble() < y.toDouble();
    return x.toString() < y.toString();
}

QString domainCondition(const QString& shortClause) {
    QString body = shortClause.trimmed();
    if (body.size() < 10) // "WHERE ()": every building
        return QStringLiteral("1");
    if (body.startsWith(QLatin1String("WHERE"), Qt::CaseInsensitive))
        body = body.mid(5).trimmed();
    return QLatin1Char('(') + body + QLatin1Char(')');
}

bool hasDesignColumns(const Database& db) {
    const QStringList cols = db.snapshot(QStringLiteral("Select * from main where 0")).columns();
    return cols.contains(QLatin1String("stratum5"), Qt::CaseInsensitive) &&
           cols.contains(QLatin1String("psu5"), Qt::CaseInsensitive);
}

int otherThanWeight(const Plan& plan, size_t p);

/// The select list of the domain's sums: per unit (the design) or per sample (the approximate
/// design, where the centred cross-products come from the raw ones, `m`).
QString selectList(const Plan& plan, bool approximate) {
    QString s = QStringLiteral("count(*) as nd");
    const QStringList& vars = plan.variables();
    for (int j = 0; j < vars.size(); ++j) {
        const QString n = QString::number(j);
        s += QStringLiteral(", sum(") + vars[j] + QStringLiteral(") as t") + n;
        if (vars[j] != kWeight) // every record of the domain has a weight
            s += QStringLiteral(", sum(case when ") + vars[j] +
                 QStringLiteral(" <> 0 then 1 else 0 end) as z") + n;
    }
    const auto& pairs = plan.pairs();
    for (size_t p = 0; p < pairs.size(); ++p) {
        const QString product = QStringLiteral("1.0 * ") + vars[pairs[p].first] +
                                QStringLiteral(" * ") + vars[pairs[p].second];
        const QString n = QString::number(p);
        if (otherThanWeight(plan, p) < 0)
            s += QStringLiteral(", sum(") + product + QStringLiteral(" / [adjwt5]) as w") + n;
        if (approximate)
            s += QStringLiteral(", sum(") + product + QStringLiteral(") as m") + n;
    }
    return s;
}

struct Group {
    QVariant value;
    DomainSums sums;
    std::vector<std::vector<double>> unitTotals; // [unit][variable], design only
    std::vector<double> unitRecords;             // domain records per unit, design only
};

struct Collected {
    std::vector<Group> groups; // in SQLite's order of the grouped value
    Sample sample;
    bool approximate = false;
};

// A pair with the weight needs no sum of its own: x_a adjwt5 / adjwt5 is x_a, so its sum is the
// other variable's domain total, t. Each of the wide query's sums costs alike on a large table.
int otherThanWeight(const Plan& plan, size_t p) {
    const auto [a, b] = plan.pairs()[p];
    const QStringList& vars = plan.variables();
    return vars[a] == kWeight ? b : vars[b] == kWeight ? a : -1;
}

void addRowCounts(DomainSums& d, const Snapshot& s, const Plan& plan) {
    const int k = static_cast<int>(plan.variables().size());
    const double nd = number(s, QStringLiteral("nd"));
    d.records += nd;
    for (int j = 0; j < k; ++j)
        d.nonZero[j] +=
            plan.variables()[j] == kWeight ? nd : number(s, QLatin1Char('z') + QString::number(j));
    for (size_t p = 0; p < plan.pairs().size(); ++p) {
        const int other = otherThanWeight(plan, p);
        d.inverse[p] += number(s, other < 0 ? QLatin1Char('w') + QString::number(p)
                                            : QLatin1Char('t') + QString::number(other));
    }
}

/// Runs the queries of a plan (the design's units, then the domain's sums by unit) and gathers
/// the sums of every domain: the set, or the set within each value of `groupBy` when given.
Collected collect(const Database& db, const Plan& plan, const QString& shortClause,
                  const QString& groupBy) {
    Collected c;
    c.approximate = !hasDesignColumns(db);
    // The design's units come from the whole table; the domain's sums from its own records,
    // which is the same as summing "case when <domain> then x else 0 end" over every record,
    // but leaves the records outside the domain unread (most of the table for most sets).
    const QString where = QStringLiteral(" from main where ") + domainCondition(shortClause);
    const QString g = groupBy.isEmpty() ? QString() : groupBy + QStringLiteral(" as g, ");
    const QString list = selectList(plan, c.approximate);
    QString sql;
    Snapshot units;
    if (c.approximate) {
        units =
            db.snapshot(QStringLiteral("Select count(*) as nrec, sum([adjwt5]) as wall from main"));
        sql = QStringLiteral("Select ") + g + list + where;
        if (!groupBy.isEmpty())
            sql += QStringLiteral(" group by ") + groupBy;
    } else {
        units = db.snapshot(QStringLiteral("Select [stratum5] as s, [psu5] as u, count(*) as "
                                           "nrec, sum([adjwt5]) as wall from main group by "
                                           "[stratum5], [psu5]"));
        sql = QStringLiteral("Select [stratum5] as s, [psu5] as u, ") + g + list + where +
              QStringLiteral(" group by [stratum5], [psu5]");
        if (!groupBy.isEmpty())
            sql += QStringLiteral(", ") + groupBy;
    }
    Snapshot s = db.snapshot(sql);

    const size_t k = static_cast<size_t>(plan.variables().size());
    const size_t np = plan.pairs().size();
    std::map<QString, size_t> groupIndex, unitIndex, stratumIndex;
    std::vector<size_t> unitStratum;
    auto groupOf = [&](const QVariant& v) -> Group& {
        const auto [it, fresh] = groupIndex.try_emplace(keyOf(v), c.groups.size());
        if (fresh) {
            Group gr;
            gr.value = v;
            gr.sums.nonZero.assign(k, 0.0);
            gr.sums.inverse.assign(np, 0.0);
            c.groups.push_back(std::move(gr));
        }
        return c.groups[it->second];
    };

    auto unitOf = [&](const Snapshot& row) {
        const QString sk = keyOf(row.field(u"s"));
        const auto [si, sfresh] = stratumIndex.try_emplace(sk, stratumIndex.size());
        const auto [ui, ufresh] =
            unitIndex.try_emplace(sk + QChar(0x1f) + keyOf(row.field(u"u")), unitIndex.size());
        if (ufresh)
            unitStratum.push_back(si->second);
        return ui->second;
    };
    for (units.moveFirst(); !units.eof(); units.moveNext()) {
        c.sample.records += number(units, QStringLiteral("nrec"));
        c.sample.weight += number(units, QStringLiteral("wall"));
        if (!c.approximate)
            unitOf(units);
    }

    for (s.moveFirst(); !s.eof(); s.moveNext()) {
        Group& gr = groupOf(groupBy.isEmpty() ? QVariant() : s.field(u"g"));
        addRowCounts(gr.sums, s, plan);
        std::vector<double> t(k);
        for (size_t j = 0; j < k; ++j)
            t[j] = number(s, QLatin1Char('t') + QString::number(j));
        if (c.approximate) {
            StratumSums st;
            st.domain = number(s, QStringLiteral("nd")) > 0;
            st.sum = t;
            st.cross.resize(np);
            for (size_t p = 0; p < np; ++p)
                st.cross[p] = number(s, QLatin1Char('m') + QString::number(p));
            gr.sums.strata.push_back(std::move(st));
            continue;
        }
        const size_t ui = unitOf(s);
        if (gr.unitTotals.size() <= ui) {
            gr.unitTotals.resize(ui + 1, std::vector<double>(k, 0.0));
            gr.unitRecords.resize(ui + 1, 0.0);
        }
        for (size_t j = 0; j < k; ++j)
            gr.unitTotals[ui][j] += t[j];
        gr.unitRecords[ui] += number(s, QStringLiteral("nd"));
    }

    if (c.approximate) {
        // One stratum whose units are the records: every record of the sample is a unit, those
        // outside the group with a total of 0.
        for (Group& gr : c.groups) {
            StratumSums& st = gr.sums.strata.front();
            st.units = c.sample.records;
            for (size_t p = 0; p < np; ++p) {
                const auto [a, b] = plan.pairs()[p];
                st.cross[p] -= st.units > 0 ? st.sum[a] * st.sum[b] / st.units : 0.0;
            }
        }
    } else {
        // Centred cross-products per stratum over all its units, units without records of the
        // domain included with totals of 0 (two passes, for accuracy).
        const size_t units = unitIndex.size();
        for (Group& gr : c.groups) {
            gr.unitTotals.resize(units, std::vector<double>(k, 0.0));
            gr.unitRecords.resize(units, 0.0);
            std::vector<StratumSums> strata(stratumIndex.size());
            for (StratumSums& st : strata) {
                st.sum.assign(k, 0.0);
                st.cross.assign(np, 0.0);
            }
            for (size_t u = 0; u < units; ++u) {
                StratumSums& st = strata[unitStratum[u]];
                st.units += 1;
                st.domain = st.domain || gr.unitRecords[u] > 0;
                for (size_t j = 0; j < k; ++j)
                    st.sum[j] += gr.unitTotals[u][j];
            }
            for (size_t u = 0; u < units; ++u) {
                StratumSums& st = strata[unitStratum[u]];
                for (size_t p = 0; p < np; ++p) {
                    const auto [a, b] = plan.pairs()[p];
                    st.cross[p] += (gr.unitTotals[u][a] - st.sum[a] / st.units) *
                                   (gr.unitTotals[u][b] - st.sum[b] / st.units);
                }
            }
            gr.sums.strata = std::move(strata);
            gr.unitTotals.clear();
            gr.unitRecords.clear();
        }
    }
    if (groupBy.isEmpty() && c.groups.empty()) // a table without records
        groupOf(QVariant());
    std::sort(c.groups.begin(), c.groups.end(),
              [](const Group& x, const Group& y) { return lessValue(x.value, y.value); });
    return c;
}

int singleUnitStrata(const DomainSums& d) {
    return static_cast<int>(std::count_if(d.strata.begin(), d.strata.end(), [](const auto& st) {
        return st.units == 1 && st.domain;
    }));
}

Figure compute(const Plan::Item& it, const DomainSums& d, const Sample& sample) {
    const bool ratio = it.b >= 0;
    double y = 0, x = 0;
    for (const StratumSums& st : d.strata) {
        y += st.sum[it.a];
        if (ratio)
            x += st.sum[it.b];
    }
    const double r = !ratio ? y : x != 0 ? y / x : kNone;

    // v = sum over strata of n_h / (n_h - 1) * sum_i (z_hi - mean_h)^2, z the unit totals of y
    // for a total and of (y - R x) / X for a ratio; a stratum of one unit adds nothing.
    double v = 0;
    for (const StratumSums& st : d.strata) {
        if (st.units < 2)
            continue;
        const double q =
            ratio ? (st.cross[it.aa] - 2 * r * st.cross[it.ab] + r * r * st.cross[it.bb]) / (x * x)
                  : st.cross[it.aa];
        v += st.units / (st.units - 1) * q;
    }
    if (v < 0) // rounding, when the units' totals are all but proportional
        v = 0;

    // Simple random sampling with replacement of the same n records of the whole sample:
    // V_srs = N^2 s^2 / n with s^2 = n / (n - 1) * (sum_k w_k e_k^2 / N - ebar^2), N the sum of
    // the weights and e_k the record's own (unweighted) value of the domain variable: d_k y_k for
    // a total (ebar = Y / N), d_k (y_k - R x_k) / X for a ratio (ebar = 0). With the columns
    // already weighted, w_k e_k^2 is d_k y_k^2 / w_k, so
    //   total: V_srs = (N sum_k d_k y_k^2 / w_k - Y^2) / (n - 1)
    //   ratio: V_srs = N sum_k d_k (y_k - R x_k)^2 / w_k / ((n - 1) X^2)   (y_k, x_k weighted).
    // With equal weights and one record per unit this is the design variance itself.
    double srs = kNone;
    if (sample.records > 1) {
        const double n1 = sample.records - 1;
        const double first = sample.weight * d.inverse[it.aa];
        srs = ratio ? sample.weight *
                          (d.inverse[it.aa] - 2 * r * d.inverse[it.ab] + r * r * d.inverse[it.bb]) /
                          (n1 * x * x)
                    : (first - y * y) / n1;
        // What is left of a difference of equal terms is rounding, not variance: the count of
        // all buildings, the records' own values all alike.
        const double magnitude = ratio ? first / (n1 * x * x) : first / n1;
        if (srs <= 1e-12 * magnitude)
            srs = kNone;
    }

    Figure f;
    f.id = it.spec.id;
    f.label = it.spec.label;
    f.estimate = it.spec.scale * r;
    f.se = std::abs(it.spec.scale) * std::sqrt(v);
    f.rse = f.estimate != 0 ? 100 * f.se / std::abs(f.estimate) : kNone;
    f.low = f.estimate - kZ95 * f.se;
    f.high = f.estimate + kZ95 * f.se;
    f.deff = srs > 0 ? v / srs : kNone;
    f.n = truncated<int>(d.nonZero[it.a]).value_or(std::numeric_limits<int>::max());
    f.flag = f.rse > 50 ? 2 : f.rse >= 25 ? 1 : 0;
    return f;
}

struct Fuel {
    const char* column;
    const char* words;
};

const Fuel kConsumption[] = {{"[elbtu5]", "electricity"},        {"[ngbtu5]", "natural gas"},
                             {"[fkbtu5]", "fuel oil"},           {"[stbtu5]", "district steam"},
                             {"[hwbtu5]", "district hot water"}, {"[mfbtu5]", "all main fuels"}};
const Fuel kSpending[] = {{"[elexp]", "electricity"},
                          {"[ngexp]", "natural gas"},
                          {"[fkexp]", "fuel oil"},
                          {"[stexp]", "district steam"},
                          {"[hwexp]", "district hot water"}};
const Fuel kLighting[] = {{"bulbs", "incandescent bulbs"},
                          {"fluors", "fluorescent lighting"},
                          {"cflrs", "compact fluorescent lighting"},
                          {"hids", "high intensity discharge lighting"},
                          {"otlts", "other lighting"}};

QString cellId(const char* grid, int row, int col) {
    return QLatin1String(grid) + QLatin1Char(':') + QString::number(row) + QLatin1Char(':') +
           QString::number(col);
}

/// A fuel's four cells: total, per building, per square foot, per worker. Consumption is in
/// thousand Btu (trillion Btu total, million Btu per building and per worker, thousand Btu per
/// square foot); expenditure in dollars (million dollars total, dollars otherwise).
std::array<Spec, 4> fuelCells(const char* grid, int row, const QString& column, QString words,
                              bool btu, double factor) {
    const QString what =
        (btu ? QStringLiteral("consumption of ") : QStringLiteral("expenditure for ")) + words;
    const double perBuilding = btu ? 1e-3 : 1;
    return {
        {{cellId(grid, row, 1),
          QStringLiteral("total ") + what,
          column,
          {},
          factor * (btu ? 1e-9 : 1e-6)},
         {cellId(grid, row, 2), what + QStringLiteral(" per building"), column, kWeight,
          factor * perBuilding},
         {cellId(grid, row, 3), what + QStringLiteral(" per square foot"), column, kSqft, factor},
         {cellId(grid, row, 4), what + QStringLiteral(" per worker"), column, kWorkers,
          factor * perBuilding}}};
}

struct Placed {
    int grid; // -1 the panel
    int row, col;
};

} // namespace

Reliability estimateReliability(const Database& db, const QString& shortClause) {
    Plan plan;
    std::vector<Placed> places;
    auto put = [&](Spec s, int grid, int row, int col) {
        plan.add(std::move(s));
        places.push_back({grid, row, col});
    };

    // The panel shows F / B and F / W x 1000 from the rounded B, F and W on screen; their
    // errors are those of the unrounded ratios sqft / buildings and sqft / workers.
    put({QStringLiteral("nbuildings"), QStringLiteral("thousand buildings"), kWeight, {}, 1e-3}, -1,
        0, 0);
    put({QStringLiteral("nworkers"), QStringLiteral("thousand workers"), kWorkers, {}, 1e-3}, -1, 1,
        0);
    put({QStringLiteral("floorspace"), QStringLiteral("million square feet"), kSqft, {}, 1e-6}, -1,
        2, 0);
    put({QStringLiteral("floorspaceperbld"), QStringLiteral("thousand square feet per building"),
         kSqft, kWeight, 1e-3},
        -1, 3, 0);
    put({QStringLiteral("floorspaceperworker"), QStringLiteral("square feet per worker"), kSqft,
         kWorkers, 1},
        -1, 4, 0);

    // Consumption grid: row 1 is primary electricity (site electricity x 3.02), rows 2 to 7
    // the six fuels.
    for (int row = 1; row <= 7; ++row) {
        const Fuel& fuel = kConsumption[row == 1 ? 0 : row - 2];
        const QString words =
            row == 1 ? QStringLiteral("primary electricity") : QString::fromLatin1(fuel.words);
        const auto cells = fuelCells("consumption", row, QString::fromLatin1(fuel.column), words,
                                     true, row == 1 ? 3.02 : 1);
        for (int col = 0; col < 4; ++col)
            put(cells[col], 0, row, col + 1);
    }
    // Expenditures grid: rows 2 to 6 the five fuels, row 7 their sum (the shown row adds the
    // rounded cells above it; its error is that of the unrounded sum).
    for (int row = 2; row <= 7; ++row) {
        const bool all = row == 7;
        const auto cells = fuelCells(
            "expenditures", row,
            all ? kExpenditure : QString::fromLatin1(kSpending[row - 2].column),
            all ? QStringLiteral("all main fuels") : QString::fromLatin1(kSpending[row - 2].words),
            false, 1);
        for (int col = 0; col < 4; ++col)
            put(cells[col], 1, row, col + 1);
    }
    // Lighting grid: thousand buildings, million square feet lit (the floorspace columns hold
    // square feet x percent), and the percent of floorspace lit, which the grid takes through
    // the rounded F; its error is that of the unrounded ratio.
    for (int row = 1; row <= 5; ++row) {
        const Fuel& kind = kLighting[row - 1];
        const QString b = QLatin1Char('[') + QLatin1String(kind.column) + QLatin1Char(']');
        const QString sf = QLatin1Char('[') + QLatin1String(kind.column) + QStringLiteral("f]");
        const QString words = QString::fromLatin1(kind.words);
        put({cellId("lighting", row, 1),
             QStringLiteral("thousand buildings with ") + words,
             b,
             {},
             1e-3},
            2, row, 1);
        put({cellId("lighting", row, 2),
             QStringLiteral("million square feet lit with ") + words,
             sf,
             {},
             1e-8},
            2, row, 2);
        put({cellId("lighting", row, 3), QStringLiteral("percent of floorspace lit with ") + words,
             sf, kSqft, 1},
            2, row, 3);
    }

    const Collected c = collect(db, plan, shortClause, {});
    Reliability out;
    out.design.approximateDesign = c.approximate;
    out.panel.resize(5);
    out.grids[0].assign(7, std::vector<Figure>(4));
    out.grids[1].assign(7, std::vector<Figure>(4));
    out.grids[2].assign(5, std::vector<Figure>(3));
    const DomainSums& d = c.groups.front().sums;
    out.design.singleUnitStrata = singleUnitStrata(d);
    for (size_t i = 0; i < plan.items().size(); ++i) {
        const Figure f = compute(plan.items()[i], d, c.sample);
        const Placed& p = places[i];
        if (p.grid < 0)
            out.panel[p.row] = f;
        else
            out.grids[p.grid][p.row - 1][p.col - 1] = f;
    }
    return out;
}

namespace {

struct Measure {
    const char* entry;
    QString num;
    QString den;
    double scale;
};

const Measure* measureOf(const QString& entry) {
    static const Measure measures[] = {
        {"Total Sq. Ft.", kSqft, {}, 1e-6},
        {"Number of Buildings", kWeight, {}, 1},
        {"Average Building Size", kSqft, kWeight, 1},
        {"KBtus Per SqFt", QStringLiteral("[mfbtu5]"), kSqft, 1},
        {"MBtus Per Bld", QStringLiteral("[mfbtu5]"), kWeight, 1e-3},
        {"MBtus Per Worker", QStringLiteral("[mfbtu5]"), kWorkers, 1e-3},
        {"TBtus Total Energy", QStringLiteral("[mfbtu5]"), {}, 1e-9},
        {"Energy Cost Per SqFt", kExpenditure, kSqft, 1},
    };
    for (const Measure& m : measures)
        if (entry == QLatin1String(m.entry))
            return &m;
    return nullptr;
}

QString groupedColumn(const QString& kind) {
    if (kind == QLatin1String("pba"))
        return QStringLiteral("[PBA5]");
    if (kind == QLatin1String("region"))
        return QStringLiteral("[REGION5]");
    if (kind == QLatin1String("vintage"))
        return QStringLiteral("[YRCONC5]");
    return {};
}

} // namespace

BarsReliability distributionReliability(const Database& db, const QString& shortClause,
                                        const QString& kind, const QString& measureEntry) {
    BarsReliability out;
    Plan plan;
    if (kind == QLatin1String("fuel")) {
        // The fuel split shows the consumption grid's per-square-foot column, rows 2 to 5.
        for (int i = 0; i < 4; ++i)
            plan.add(fuelCells("fuel", i + 1, QString::fromLatin1(kConsumption[i].column),
                               QString::fromLatin1(kConsumption[i].words), true, 1)[2]);
        const Collected c = collect(db, plan, shortClause, {});
        out.design.approximateDesign = c.approximate;
        out.design.singleUnitStrata = singleUnitStrata(c.groups.front().sums);
        for (int i = 0; i < 4; ++i) {
            Figure f = compute(plan.items()[i], c.groups.front().sums, c.sample);
            f.id = QStringLiteral("fuel:") + QString::number(i + 1);
            out.bars.push_back(f);
        }
        return out;
    }

    const QString column = groupedColumn(kind);
    if (column.isEmpty())
        throw Error(QStringLiteral("Unknown distribution: ") + kind);
    const Measure* m = measureOf(measureEntry);
    if (!m)
        throw Error(QStringLiteral("Unknown measure: ") + measureEntry);
    plan.add({{}, {}, m->num, m->den, m->scale});
    const Collected c = collect(db, plan, shortClause, column);
    out.design.approximateDesign = c.approximate;
    std::vector<bool> single; // per stratum, the same strata in every group
    for (const Group& g : c.groups) {
        if (g.sums.records <= 0) // the chart shows only values with buildings of the set
            continue;
        Figure f = compute(plan.items().front(), g.sums, c.sample);
        f.label = g.value.isNull() ? QString() : g.value.toString();
        f.id = kind + QLatin1Char(':') + f.label;
        out.bars.push_back(f);
        single.resize(g.sums.strata.size(), false);
        for (size_t h = 0; h < g.sums.strata.size(); ++h)
            if (g.sums.strata[h].units == 1 && g.sums.strata[h].domain)
                single[h] = true;
    }
    out.design.singleUnitStrata = static_cast<int>(std::count(single.begin(), single.end(), true));
    return out;
}

} // namespace kesta
