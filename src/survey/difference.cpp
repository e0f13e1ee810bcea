/*
 * Tests the difference between a record set's figures and a reference set's, with its standard
 * error, interval and percent difference. A pass object turns the figures into a plan of
 * variables, sums each variable over the records of the two sets, and derives both sets' figures
 * from those totals. The totals must be complete before any variance work, because each unit's
 * linearised value depends on them. Squares of these values about the stratum mean then give the
 * variance, by sample unit under the full design or by record under the approximate one. Both
 * routes end in the same step, which fills one result per figure in the order asked for.
 */
#include "survey/difference.h"

#include "survey/interval.h"
#include "survey/variance.h"

#include <bit>
#include <cmath>

namespace kesta {
namespace {

constexpr double kNone = Difference::kNone;
constexpr std::size_t kWordsBetweenChecks = 1024; // 65,536 records

/// One domain's figure and how a unit's totals linearise it: scale x (t_y - R t_x) / X for a
/// ratio R = Y / X, scale x t_y for a total.
struct Linearised {
    // Stays NaN for a ratio whose denominator total is 0, as for an empty set; a total over an
    // empty set is 0 instead. z() of such a ratio would divide by that 0, so callers test
    // Contrast::defined() first.
    double value = kNone;
    double scale = 1, ratio = 0, divisor = 1;
    bool isRatio = false;

    Linearised(const FigurePlan::Item& it, const double* totals) : scale(it.scale) {
        isRatio = it.b >= 0;
        const double y = totals[it.a];
        if (!isRatio) {
            value = scale * y;
            return;
        }
        divisor = totals[it.b];
        if (divisor != 0) {
            ratio = y / divisor;
            value = scale * ratio;
        }
    }
    double z(const FigurePlan::Item& it, const double* unit) const {
        // With Y = 6, X = 3 and scale 1, R is 2, and a unit holding y = 4, x = 1 gets (4 - 2 x 1)
        // / 3 = 0.67. Over all units of a domain a ratio's values sum to 0 apart from rounding.
        return isRatio ? scale * (unit[it.a] - ratio * unit[it.b]) / divisor : scale * unit[it.a];
    }
};

/// The linearised values of one figure's difference and percent difference, from a unit's
/// totals in the set and in the reference.
struct Contrast {
    // A reference into the plan's items, so the plan must outlive the contrast and take no further
    // figures while one exists.
    const FigurePlan::Item& item;
    Linearised set, reference;
    bool percent = false;

    Contrast(const FigurePlan::Item& it, const double* setTotals, const double* refTotals)
        : item(it), set(it, setTotals), reference(it, refTotals) {
        // The reference's figure is the divisor of the percent difference, so NaN and 0 both rule
        // it out while the plain difference may still exist.
        percent = !std::isnan(reference.value) && reference.value != 0;
    }
    bool defined() const { return !std::isnan(set.value) && !std::isnan(reference.value); }
    /// The difference's and the percent difference's linearised values of one unit.
    std::pair<double, double> of(const double* inSet, const double* inRef) const {
        const double a = set.z(item, inSet), b = reference.z(item, inRef);
        // Linearises 100 x S / R - 100 for figures S and R. With S = 30 and R = 20 the result is
        // 50 percent, and a unit's value is 100 x (a - 1.5 b) / 20. The 0 used where there is no
        // percent never shows, since finish() then leaves the percent fields at none.
        const double p =
            percent ? 100 * (a - set.value / reference.value * b) / reference.value : 0.0;
        return {a - b, p};
    }
};

/// Sums of squares about the mean of one stratum's units.
struct Spread {
    double d = 0, p = 0;
};

// Takes the variances v of the difference and vp of the percent difference. When only one side has
// a figure, that figure is still reported, while the difference, its error and its interval stay
// none.
Difference finish(const FigurePlan::Item& it, const FigureDef& def, const Contrast& c, double v,
                  double vp, int df) {
    Difference out;
    out.id = it.id;
    out.label = it.label;
    out.grid = def.grid;
    out.row = def.row;
    out.col = def.col;
    out.estimate = c.set.value;
    out.reference = c.reference.value;
    out.df = df;
    if (!c.defined())
        return out;
    out.diff = c.set.value - c.reference.value;
    out.se = std::sqrt(std::max(v, 0.0)); // below 0 only by rounding
    if (c.percent) {
        out.percent = 100 * out.diff / c.reference.value;
        out.percentSe = std::sqrt(std::max(vp, 0.0));
    }
    const Interval ci = interval(out.diff, out.se, df, IntervalScale::Linear);
    out.low = ci.low;
    out.high = ci.high;
    // NaN bounds fail tested(), so a figure without an interval is never significant. A bound of
    // exactly 0 does not count as excluding 0.
    out.significant = out.tested() && (out.low > 0 || out.high < 0);
    return out;
}

class DifferencePass {
public:
    // Holds references and spans only: the store, both sets, the figures and the options must
    // outlive run().
    DifferencePass(const SurveyStore& store, const RecordSet& set, const RecordSet& reference,
                   std::span<const FigureDef> figures, const WorkOptions& options)
        : m_store(store), m_set(set.words()), m_ref(reference.words()), m_figures(figures),
          m_options(options) {
        // Added in the order of the figures, because results pair the plan's item f with
        // m_figures[f] by index.
        for (const FigureDef& f : figures)
            m_plan.add(f.id, f.label, f.measure);
        m_k = m_plan.variables().size();
        for (Var v : m_plan.variables())
            m_cols.push_back(store.column(v).data());
    }

    // For one call only, since the accumulated result is moved out at the end.
    Differences run() {
        m_out.design.approximateDesign = m_store.approximateDesign();
        for (std::size_t w = 0; w < m_set.size(); ++w) {
            m_out.setRecords += static_cast<std::size_t>(std::popcount(m_set[w]));
            m_out.referenceRecords += static_cast<std::size_t>(std::popcount(m_ref[w]));
            m_out.sharedRecords += static_cast<std::size_t>(std::popcount(m_set[w] & m_ref[w]));
        }
        if (m_store.approximateDesign())
            runApproximate();
        else
            runDesign();
        return std::move(m_out);
    }

private:
    /// Calls f(i, inSet, inReference) for every record of either set, in rowid order.
    template <class F> void forUnion(F&& f) const {
        for (std::size_t w = 0; w < m_set.size(); ++w) {
            if (w % kWordsBetweenChecks == 0)
                checkStop(m_options);
            const std::uint64_t a = m_set[w], b = m_ref[w];
            // Clearing the lowest set bit each round visits just the records present. At least one
            // of the two flags passed to f is therefore true, which runDesign() relies on when it
            // picks a group.
            for (std::uint64_t bits = a | b; bits; bits &= bits - 1) {
                const int bit = std::countr_zero(bits);
                f(w * 64 + static_cast<std::size_t>(bit), (a >> bit) & 1, (b >> bit) & 1);
            }
        }
    }

    /// The sums of every unit of the design in the set and in the reference, then per stratum
    /// the centred squares of the units' linearised differences, units without records of
    /// either set included with values of 0.
    void runDesign() {
        // Each record is added once, to its unit's sums of records in both sets, in the set
        // only or in the reference only.
        const std::size_t k = m_k, group = k + 1, stride = 3 * group;
        // Each unit has three groups of k sums and a record count. With k = 2 a group is 3 slots
        // and a unit 9: both sets from 0, set only from 3, reference only from 6.
        const std::size_t unitCount = m_store.unitCount();
        std::vector<double> g(unitCount * stride, 0.0);
        const std::uint32_t* unitOf = m_store.recordUnits().data();
        forUnion([&](std::size_t i, bool inSet, bool inRef) {
            double* s = g.data() + unitOf[i] * stride + (inSet ? inRef ? 0 : group : 2 * group);
            for (std::size_t j = 0; j < k; ++j)
                s[j] += m_cols[j][i];
            s[k] += 1;
        });
        checkStop(m_options);

        // Per unit, the sums in the set, then in the reference, then the records of either.
        const std::size_t width = 2 * k + 1;
        std::vector<double> t(unitCount * width);
        for (std::size_t u = 0; u < unitCount; ++u) {
            const double* both = g.data() + u * stride;
            double* out = t.data() + u * width;
            for (std::size_t j = 0; j < k; ++j) {
                // Records in both sets enter both halves, which is how shared records carry their
                // covariance. For identical sets the two halves are equal, so every difference
                // that exists is exactly 0.
                out[j] = both[j] + both[group + j];
                out[k + j] = both[j] + both[2 * group + j];
            }
            out[2 * k] = both[k] + both[group + k] + both[2 * group + k];
        }

        // Domain totals, added in the order of the units.
        std::vector<double> totals(2 * k, 0.0);
        for (std::size_t u = 0; u < unitCount; ++u)
            for (std::size_t j = 0; j < 2 * k; ++j)
                totals[j] += t[u * width + j];

        // The strata holding records of either set, each with its units and theirs.
        struct Stratum {
            std::size_t first, last;
        };
        std::vector<Stratum> held;
        const auto first = m_store.strataFirstUnit();
        for (std::size_t h = 0; h + 1 < first.size(); ++h) {
            int withRecords = 0;
            // Tests the record count rather than the sums, so a unit whose values are all 0 still
            // counts as holding records.
            for (std::size_t u = first[h]; u < first[h + 1]; ++u)
                withRecords += t[u * width + 2 * k] > 0 ? 1 : 0;
            if (withRecords == 0)
                continue;
            m_out.units += withRecords;
            ++m_out.strata;
            // Counts the units of the design, not those with records: a stratum of two units with
            // records in one of them is not a single-unit stratum.
            if (first[h + 1] - first[h] == 1)
                ++m_out.design.singleUnitStrata;
            held.push_back({first[h], first[h + 1]});
        }
        // Five units with records in two strata give 3 degrees of freedom, shared by every figure.
        m_out.df = designDf(m_out.units, m_out.strata);

        std::vector<std::pair<double, double>> z;
        for (std::size_t f = 0; f < m_plan.items().size(); ++f) {
            const FigurePlan::Item& it = m_plan.items()[f];
            const Contrast c(it, totals.data(), totals.data() + k);
            double v = 0, vp = 0;
            if (c.defined())
                for (const Stratum& st : held) {
                    const std::size_t nh = st.last - st.first;
                    // One unit has no spread about its own mean, and the factor below would divide
                    // by nh - 1 = 0.
                    if (nh < 2)
                        continue;
                    z.clear();
                    double md = 0, mp = 0;
                    for (std::size_t u = st.first; u < st.last; ++u) {
                        const double* s = t.data() + u * width;
                        z.push_back(c.of(s, s + k));
                        md += z.back().first;
                        mp += z.back().second;
                    }
                    md /= static_cast<double>(nh);
                    mp /= static_cast<double>(nh);
                    Spread sp;
                    for (const auto& [d, p] : z) {
                        sp.d += (d - md) * (d - md);
                        sp.p += (p - mp) * (p - mp);
                    }
                    // Unit values 3, 1 and 2 have mean 2 and squares summing to 2; the factor 3 /
                    // 2 makes the stratum's share 3. Strata are independent in this sum, so their
                    // shares simply add.
                    const double factor = static_cast<double>(nh) / static_cast<double>(nh - 1);
                    v += factor * sp.d;
                    vp += factor * sp.p;
                }
            m_out.figures.push_back(finish(it, m_figures[f], c, v, vp, m_out.df));
        }
    }

    /// No design: one stratum whose units are the records of the whole sample, those outside
    /// both sets with values of 0. The linearised values need the domains' totals first, so the
    /// records of either set are read three times: totals, means, centred squares.
    void runApproximate() {
        const std::size_t k = m_k;
        std::vector<double> totals(2 * k, 0.0);
        std::size_t either = 0;
        forUnion([&](std::size_t i, bool inSet, bool inRef) {
            ++either;
            for (std::size_t j = 0; j < k; ++j) {
                const double x = m_cols[j][i];
                if (inSet)
                    totals[j] += x;
                if (inRef)
                    totals[k + j] += x;
            }
        });
        // The size of the whole sample, not of the two sets: it is the number of units in the
        // means and the variance factor, while the degrees of freedom rest on the records of
        // either set.
        const double n = m_store.sample().records;
        m_out.units = static_cast<int>(either);
        m_out.strata = either > 0 ? 1 : 0;
        m_out.design.singleUnitStrata = either > 0 && n == 1 ? 1 : 0;
        m_out.df = designDf(m_out.units, m_out.strata);

        std::vector<Contrast> contrasts;
        for (const FigurePlan::Item& it : m_plan.items())
            contrasts.emplace_back(it, totals.data(), totals.data() + k);
        const std::size_t items = contrasts.size();
        std::vector<double> inSet(k), inRef(k);
        // Fills the two scratch rows for one record, with zeros on the side it does not belong to.
        // Both later passes must form their values this same way for the means to fit the squares.
        auto recordValues = [&](std::size_t i, bool a, bool b) {
            for (std::size_t j = 0; j < k; ++j) {
                inSet[j] = a ? m_cols[j][i] : 0.0;
                inRef[j] = b ? m_cols[j][i] : 0.0;
            }
        };
        std::vector<double> meanD(items, 0.0), meanP(items, 0.0);
        forUnion([&](std::size_t i, bool a, bool b) {
            recordValues(i, a, b);
            for (std::size_t f = 0; f < items; ++f)
                if (contrasts[f].defined()) {
                    const auto [d, p] = contrasts[f].of(inSet.data(), inRef.data());
                    meanD[f] += d;
                    meanP[f] += p;
                }
        });
        for (std::size_t f = 0; f < items; ++f) {
            // Divides by all n records, since those outside both sets contribute 0 to the sum.
            meanD[f] = n > 0 ? meanD[f] / n : 0.0;
            meanP[f] = n > 0 ? meanP[f] / n : 0.0;
        }
        std::vector<Spread> spread(items);
        forUnion([&](std::size_t i, bool a, bool b) {
            recordValues(i, a, b);
            for (std::size_t f = 0; f < items; ++f)
                if (contrasts[f].defined()) {
                    const auto [d, p] = contrasts[f].of(inSet.data(), inRef.data());
                    spread[f].d += (d - meanD[f]) * (d - meanD[f]);
                    spread[f].p += (p - meanP[f]) * (p - meanP[f]);
                }
        });
        // Records never visited have the value 0, so each adds the square of the mean. With n = 4
        // and visited values 3 and 1, the mean is 1, the visited squares sum to 4, the two others
        // add 2, and 6 x 4 / 3 gives 8.
        const double outside = n - static_cast<double>(either);
        for (std::size_t f = 0; f < items; ++f) {
            double v = 0, vp = 0;
            // With fewer than two records in the sample the variance stays 0, because n - 1 could
            // not divide.
            if (n >= 2) {
                const double factor = n / (n - 1);
                v = factor * (spread[f].d + outside * meanD[f] * meanD[f]);
                vp = factor * (spread[f].p + outside * meanP[f] * meanP[f]);
            }
            m_out.figures.push_back(
                finish(m_plan.items()[f], m_figures[f], contrasts[f], v, vp, m_out.df));
        }
    }

    const SurveyStore& m_store;
    std::span<const std::uint64_t> m_set, m_ref;
    std::span<const FigureDef> m_figures;
    const WorkOptions& m_options;
    FigurePlan m_plan;
    std::size_t m_k = 0;
    // Column starts in the order of the plan's variables, so index j means the same variable here,
    // in the totals and in an item's a and b.
    std::vector<const double*> m_cols;
    Differences m_out;
};

} // namespace

// A linear search that returns the first match; the pointer is valid only as long as the figures
// vector is unchanged.
const Difference* Differences::find(QStringView id) const {
    for (const Difference& d : figures)
        if (d.id == id)
            return &d;
    return nullptr;
}

const Difference* Differences::at(int grid, int row, int col) const {
    // The column is ignored for panel figures, which are placed by row alone.
    for (const Difference& d : figures)
        if (d.grid == grid && d.row == row && (grid < 0 || d.col == col))
            return &d;
    return nullptr;
}

Differences estimateDifferences(const SurveyStore& store, const RecordSet& set,
                                const RecordSet& reference, std::span<const FigureDef> figures,
                                const WorkOptions& options) {
    // Must come before the pass, which walks both sets' words by the length of the first and uses
    // record numbers as indexes into the store's columns.
    if (set.size() != store.records() || reference.size() != store.records())
        throw Error(QStringLiteral("The records are not those of the survey table read."));
    checkStop(options);
    return DifferencePass(store, set, reference, figures, options).run();
}

Differences estimateDifferences(const SurveyStore& store, const RecordSet& set,
                                const RecordSet& reference, const WorkOptions& options) {
    return estimateDifferences(store, set, reference, reliabilityFigures(), options);
}

} // namespace kesta
