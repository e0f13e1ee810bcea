#include "support/sql_estimator.h"

#include "survey/variance.h"

#include <algorithm>
#include <map>

namespace kesta {

namespace {

bool isWeight(const FigurePlan& plan, int j) {
    return plan.variables()[j] == Var::adjwt5;
}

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

/// The select list of the domain's sums: per unit (the design) or per sample (the approximate
/// design, where the centred cross-products come from the raw ones, `m`).
QString selectList(const FigurePlan& plan, bool approximate) {
    QString s = QStringLiteral("count(*) as nd");
    QStringList vars;
    for (Var v : plan.variables())
        vars << varExpression(v);
    for (int j = 0; j < vars.size(); ++j) {
        const QString n = QString::number(j);
        s += QStringLiteral(", sum(") + vars[j] + QStringLiteral(") as t") + n;
        if (!isWeight(plan, j)) // every record of the domain has a weight
            s += QStringLiteral(", sum(case when ") + vars[j] +
                 QStringLiteral(" <> 0 then 1 else 0 end) as z") + n;
    }
    const auto& pairs = plan.pairs();
    for (size_t p = 0; p < pairs.size(); ++p) {
        const QString product = QStringLiteral("1.0 * ") + vars[pairs[p].first] +
                                QStringLiteral(" * ") + vars[pairs[p].second];
        const QString n = QString::number(p);
        if (plan.otherThanWeight(p) < 0)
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

void addRowCounts(DomainSums& d, const Snapshot& s, const FigurePlan& plan) {
    const int k = static_cast<int>(plan.variables().size());
    const double nd = number(s, QStringLiteral("nd"));
    d.records += nd;
    for (int j = 0; j < k; ++j)
        d.nonZero[j] += isWeight(plan, j) ? nd : number(s, QLatin1Char('z') + QString::number(j));
    for (size_t p = 0; p < plan.pairs().size(); ++p) {
        const int other = plan.otherThanWeight(p);
        d.inverse[p] += number(s, other < 0 ? QLatin1Char('w') + QString::number(p)
                                            : QLatin1Char('t') + QString::number(other));
    }
}

/// Runs the queries of a plan (the design's units, then the domain's sums by unit) and gathers
/// the sums of every domain: the set, or the set within each value of `groupBy` when given.
Collected collect(const Database& db, const FigurePlan& plan, const QString& shortClause,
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
            st.domainUnits = number(s, QStringLiteral("nd")); // each record its own unit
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
                st.domainUnits += gr.unitRecords[u] > 0 ? 1 : 0;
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

} // namespace

Reliability estimateReliability(const Database& db, const QString& shortClause) {
    FigurePlan plan;
    const auto figures = reliabilityFigures();
    for (const FigureDef& f : figures)
        plan.add(f.id, f.label, f.measure);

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
        const Figure f = computeFigure(plan.items()[i], d, c.sample);
        const FigureDef& p = figures[i];
        if (p.grid < 0)
            out.panel[p.row] = f;
        else
            out.grids[p.grid][p.row - 1][p.col - 1] = f;
    }
    return out;
}

BarsReliability distributionReliability(const Database& db, const QString& shortClause,
                                        const QString& kind, const QString& measureEntry) {
    BarsReliability out;
    FigurePlan plan;
    if (kind == QLatin1String("fuel")) {
        // The fuel split shows the consumption grid's per-square-foot column, rows 2 to 5.
        for (const FigureDef& f : fuelSplitFigures())
            plan.add(f.id, f.label, f.measure);
        const Collected c = collect(db, plan, shortClause, {});
        out.design.approximateDesign = c.approximate;
        out.design.singleUnitStrata = singleUnitStrata(c.groups.front().sums);
        for (const FigurePlan::Item& it : plan.items())
            out.bars.push_back(computeFigure(it, c.groups.front().sums, c.sample));
        return out;
    }

    const QString column = distributionColumn(kind);
    if (column.isEmpty())
        throw Error(QStringLiteral("Unknown distribution: ") + kind);
    const Measure* m = distributionMeasure(measureEntry);
    if (!m)
        throw Error(QStringLiteral("Unknown measure: ") + measureEntry);
    plan.add({}, {}, *m);
    const Collected c =
        collect(db, plan, shortClause, QLatin1Char('[') + column + QLatin1Char(']'));
    out.design.approximateDesign = c.approximate;
    std::vector<bool> single; // per stratum, the same strata in every group
    for (const Group& g : c.groups) {
        if (g.sums.records <= 0) // the chart shows only values with buildings of the set
            continue;
        Figure f = computeFigure(plan.items().front(), g.sums, c.sample);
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
