#include "survey/variance.h"

#include "survey/interval.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kesta {
namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

/// A count of records; clamped so that no file can make the conversion undefined.
int recordCount(double n) {
    return static_cast<int>(std::clamp(n, 0.0, double(std::numeric_limits<int>::max())));
}

} // namespace

int FigurePlan::add(const QString& id, const QString& label, const Measure& m) {
    Item it;
    it.id = id;
    it.label = label;
    it.scale = m.scale;
    it.whole = m.whole;
    it.a = variable(m.num);
    it.aa = pair(it.a, it.a);
    if (m.den) {
        it.b = variable(*m.den);
        it.ab = pair(it.a, it.b);
        it.bb = pair(it.b, it.b);
    }
    m_items.push_back(std::move(it));
    return static_cast<int>(m_items.size()) - 1;
}

int FigurePlan::variable(Var v) {
    const auto it = std::find(m_vars.begin(), m_vars.end(), v);
    if (it != m_vars.end())
        return static_cast<int>(it - m_vars.begin());
    m_vars.push_back(v);
    return static_cast<int>(m_vars.size()) - 1;
}

int FigurePlan::pair(int a, int b) {
    const std::pair<int, int> p{std::min(a, b), std::max(a, b)};
    const auto it = std::find(m_pairs.begin(), m_pairs.end(), p);
    if (it != m_pairs.end())
        return static_cast<int>(it - m_pairs.begin());
    m_pairs.push_back(p);
    return static_cast<int>(m_pairs.size()) - 1;
}

int FigurePlan::otherThanWeight(size_t p) const {
    const auto [a, b] = m_pairs[p];
    return m_vars[a] == Var::adjwt5 ? b : m_vars[b] == Var::adjwt5 ? a : -1;
}

int singleUnitStrata(const DomainSums& d) {
    return static_cast<int>(std::count_if(d.strata.begin(), d.strata.end(), [](const auto& st) {
        return st.units == 1 && st.domain;
    }));
}

int domainDf(const DomainSums& d) {
    double units = 0;
    std::int64_t strata = 0;
    for (const StratumSums& st : d.strata) {
        units += st.domainUnits;
        strata += st.domain ? 1 : 0;
    }
    return designDf(static_cast<std::int64_t>(units), strata);
}

Figure computeFigure(const FigurePlan::Item& it, const DomainSums& d, const Sample& sample) {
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
    f.id = it.id;
    f.label = it.label;
    f.estimate = it.scale * r;
    f.se = std::abs(it.scale) * std::sqrt(v);
    f.rse = f.estimate != 0 ? 100 * f.se / std::abs(f.estimate) : kNone;
    // Every figure is a total or a ratio of sums that are never negative, or a share.
    f.df = domainDf(d);
    const Interval ci = it.whole > 0 ? shareInterval(f.estimate, f.se, f.df, it.whole)
                                     : interval(f.estimate, f.se, f.df, IntervalScale::Log);
    f.low = ci.low;
    f.high = ci.high;
    f.deff = srs > 0 ? v / srs : kNone;
    f.n = recordCount(d.records);
    f.reporting = recordCount(d.nonZero[it.a]);
    // A domain inside one unit gives no measure of its own variance, whatever the arithmetic
    // says.
    f.flag = (d.records > 0 && f.df < 1) || f.rse > 50 ? 2 : f.rse >= 25 ? 1 : 0;
    return f;
}

} // namespace kesta
