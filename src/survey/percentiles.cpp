/*
 * Estimates weighted percentiles and the mean of a ratio taken building by building, with their
 * sampling errors. percentileSample() turns the records of a domain into values sorted in
 * ascending order with running weights, and the later steps rely on that order: quantile()
 * searches the running weights, and summarize() tells by position alone whether a value lies at or
 * below a percentile. summarize() then gathers totals by sampling unit and derives variances and
 * intervals from them. medianTable() sorts the whole set once and picks each cell's sample out of
 * it in order, sharing one scratch UnitTotals between the cells.
 */
#include "survey/percentiles.h"

#include "core/units.h"
#include "survey/interval.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace kesta {
namespace {

constexpr std::size_t kWordsBetweenChecks = 1024; // 65,536 records
constexpr std::size_t kRecordsBetweenChecks = 65536;
constexpr std::size_t kRadixFrom = 4096; // fewer values sort faster by comparison
constexpr int kDigitBits = 16;
constexpr std::size_t kDigits = 64 / kDigitBits;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;

// Built on first use. A measure is chosen by its position here, so moving an entry changes what an
// existing index selects. The last member is the column that tells users of the fuel from others;
// the floorspace measures have none.
const std::vector<PercentileMeasure>& measureList() {
    static const std::vector<PercentileMeasure> list = [] {
        const QString perSqft = unitWords(Unit::ThousandBtuPerSqft);
        const QString perBuilding = unitWords(Unit::MillionBtuPerBuilding);
        const auto caption = [](const char* what, const QString& unit) -> QString {
            return QLatin1String(what) + QStringLiteral(" (") + unit + QLatin1Char(')');
        };
        return std::vector<PercentileMeasure>{
            {caption("Site energy, all main fuels", perSqft), perSqft, Var::mfbtu5, Var::sqft5, 1,
             Var::mfbtu5},
            {caption("Site electricity", perSqft), perSqft, Var::elbtu5, Var::sqft5, 1,
             Var::elbtu5},
            {caption("Natural gas", perSqft), perSqft, Var::ngbtu5, Var::sqft5, 1, Var::ngbtu5},
            {caption("Fuel oil", perSqft), perSqft, Var::fkbtu5, Var::sqft5, 1, Var::fkbtu5},
            {caption("District steam", perSqft), perSqft, Var::stbtu5, Var::sqft5, 1, Var::stbtu5},
            // As the consumption grid's first row: site electricity x 3.02.
            {caption("Primary electricity", perSqft), perSqft, Var::elbtu5, Var::sqft5, 3.02,
             Var::elbtu5},
            {caption("Energy, all main fuels", perBuilding), perBuilding, Var::mfbtu5, Var::adjwt5,
             1e-3, Var::mfbtu5},
            {caption("Energy, all main fuels", unitWords(Unit::MillionBtuPerWorker)),
             unitWords(Unit::MillionBtuPerWorker), Var::mfbtu5, Var::nwker5, 1e-3, Var::mfbtu5},
            {caption("Floorspace", unitWords(Unit::ThousandSqftPerBuilding)),
             unitWords(Unit::ThousandSqftPerBuilding), Var::sqft5, Var::adjwt5, 1e-3, std::nullopt},
            {caption("Floorspace", unitWords(Unit::SqftPerWorker)), unitWords(Unit::SqftPerWorker),
             Var::sqft5, Var::nwker5, 1, std::nullopt},
        };
    }();
    return list;
}

/// The bits of a double as an unsigned number that orders as the double does (-0 taken as 0).
std::uint64_t orderKey(double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v + 0.0);
    constexpr std::uint64_t sign = std::uint64_t{1} << 63;
    // Setting the top bit puts positive numbers above negative ones; inverting a negative makes
    // the larger magnitude the smaller key. So -2, -1 and 1 get keys starting 3FFF, 400F and BFF0
    // in hexadecimal.
    return bits & sign ? ~bits : bits | sign;
}

/// The positions of `keys` in ascending order of key, equal keys by position: LSD radix sort
/// (stable) on 16-bit digits, a digit that every key shares skipped. May reorder `keys`.
std::vector<std::uint32_t> sortedOrder(std::vector<std::uint64_t>& keys,
                                       const WorkOptions& options) {
    const std::size_t n = keys.size();
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    if (n < kRadixFrom) {
        // std::sort is not stable, so the position breaks ties and both branches give the same
        // order.
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return keys[a] < keys[b] || (keys[a] == keys[b] && a < b);
        });
        return order;
    }
    // The digits of all four passes are counted in one sweep. The counts stay right as the passes
    // reorder the keys, since moving keys does not change how many share a digit.
    std::vector<std::uint32_t> counts(kDigits * kBuckets, 0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t d = 0; d < kDigits; ++d)
            ++counts[d * kBuckets + ((keys[i] >> (d * kDigitBits)) & (kBuckets - 1))];
    std::vector<std::uint64_t> keys2(n);
    std::vector<std::uint32_t> order2(n);
    for (std::size_t d = 0; d < kDigits; ++d) {
        checkStop(options);
        std::uint32_t* c = counts.data() + d * kBuckets;
        const int shift = static_cast<int>(d) * kDigitBits;
        // If the first key's bucket holds all n keys, the pass would move nothing.
        if (c[(keys[0] >> shift) & (kBuckets - 1)] == n)
            continue;
        // Turns counts into starting places: 3, 0, 2 becomes 0, 3, 3.
        std::uint32_t start = 0;
        for (std::size_t b = 0; b < kBuckets; ++b)
            start += std::exchange(c[b], start);
        // Going forward keeps keys with equal digits in the order of the earlier passes, on which
        // sorting from the lowest digit up depends.
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t to = c[(keys[i] >> shift) & (kBuckets - 1)]++;
            keys2[to] = keys[i];
            order2[to] = order[i];
        }
        keys.swap(keys2);
        order.swap(order2);
    }
    return order;
}

/// Fills the running sums of a sample whose values, weights and records are in place. Extended
/// precision, rounded at each step, as R's cumsum keeps them, so that a share that meets p
/// exactly meets it here too.
void accumulate(PercentileSample& s) {
    s.cumulative.resize(s.values.size());
    long double sum = 0;
    for (std::size_t k = 0; k < s.weights.size(); ++k) {
        sum += s.weights[k];
        s.cumulative[k] = static_cast<double>(sum);
    }
    // Taken from the rounded running sums, not from the long double, so that the last value's
    // share is exactly 1.
    s.total = s.cumulative.empty() ? 0 : s.cumulative.back();
}

/// Per-unit totals of a domain's buildings, kept between the domains of a table.
struct UnitTotals {
    int width = 0;            // doubles a unit: weight, one per level, weighted value
    std::vector<double> sums; // by unit
    std::vector<std::uint32_t> touched;
    std::vector<bool> seen;

    // The totals of unit u, noted as touched the first time so that reset() can find it. Units
    // count as touched even if what is added to them is zero.
    double* unit(std::uint32_t u) {
        if (!seen[u]) {
            seen[u] = true;
            touched.push_back(u);
        }
        return sums.data() + static_cast<std::size_t>(u) * static_cast<std::size_t>(width);
    }
    // With the shape unchanged, clears just the units the previous domain touched: a table has
    // many cells, and a small one should not pay for all units of the survey. Another number of
    // units or width starts afresh.
    void reset(std::size_t units, int w) {
        if (w != width || sums.size() != units * static_cast<std::size_t>(w)) {
            width = w;
            sums.assign(units * static_cast<std::size_t>(w), 0.0);
            seen.assign(units, false);
            touched.clear();
            return;
        }
        for (std::uint32_t u : touched) {
            std::fill_n(sums.data() + static_cast<std::size_t>(u) * static_cast<std::size_t>(w), w,
                        0.0);
            seen[u] = false;
        }
        touched.clear();
    }
};

struct Variances {
    std::vector<double> v;
    int units = 0, strata = 0, singleUnitStrata = 0; // holding buildings of the domain
};

/// The variance of each of `estimates`, a ratio of a domain's total of its variable to the
/// domain's weight W, from the unit totals of its linearised values z = (T - estimate x B) / W
/// (T the unit's total of the variable, B of the weight): over the strata, n / (n - 1) times
/// the sum of (z - mean)^2 over the stratum's n units, units without buildings of the domain
/// with z = 0; a stratum of one unit adds nothing.
Variances designVariances(const SurveyStore& store, UnitTotals& totals,
                          std::span<const double> estimates, double weight) {
    const std::size_t k = estimates.size();
    Variances out;
    out.v.assign(k, 0.0);
    // Brings the touched units of a stratum next to each other, which the run search below needs.
    std::sort(totals.touched.begin(), totals.touched.end());
    const auto stratumOf = store.unitStrata();
    const auto strataUnits = store.strataUnits();
    std::vector<double> sum(k), ss(k);
    const auto& t = totals.touched;
    for (std::size_t a = 0; a < t.size();) {
        // Units are numbered consecutively within strata: a run of touched units of one stratum.
        const std::uint32_t h = stratumOf[t[a]];
        std::size_t b = a;
        while (b < t.size() && stratumOf[t[b]] == h)
            ++b;
        // All units of the stratum count, including those without buildings of the domain.
        const double n = strataUnits[h];
        ++out.strata;
        out.units += static_cast<int>(b - a);
        // The stratum still counts among strata and units, so it adds one to each and leaves the
        // degrees of freedom as they were.
        if (n < 2) {
            ++out.singleUnitStrata;
            a = b;
            continue;
        }
        auto z = [&](std::uint32_t u, std::size_t f) {
            const double* s = totals.sums.data() +
                              static_cast<std::size_t>(u) * static_cast<std::size_t>(totals.width);
            return (s[1 + f] - estimates[f] * s[0]) / weight;
        };
        std::fill(sum.begin(), sum.end(), 0.0);
        std::fill(ss.begin(), ss.end(), 0.0);
        for (std::size_t i = a; i < b; ++i)
            for (std::size_t f = 0; f < k; ++f)
                sum[f] += z(t[i], f);
        for (std::size_t f = 0; f < k; ++f) {
            // Divides by all n units, as the untouched ones have z = 0.
            const double mean = sum[f] / n;
            for (std::size_t i = a; i < b; ++i) {
                const double d = z(t[i], f) - mean;
                ss[f] += d * d;
            }
            // Adds the untouched units, each a distance of mean from the mean. With n = 4 and two
            // touched units at 0.1 and 0.3, the mean is 0.1, the touched ones give 0.04 and the
            // others 2 x 0.01, so the variance is 4/3 x 0.06 = 0.08.
            ss[f] += (n - static_cast<double>(b - a)) * mean * mean;
            out.v[f] += n / (n - 1) * ss[f];
        }
        a = b;
    }
    return out;
}

/// The summary of a sorted sample. `levels` in per cent; totals holds the scratch of the unit
/// totals.
PercentileSummary summarize(const SurveyStore& store, const PercentileSample& s,
                            std::span<const int> levels, UnitTotals& totals,
                            const WorkOptions& options) {
    PercentileSummary out;
    out.records = s.domainRecords;
    out.reporting = s.size();
    // Levels are checked before the return for an empty sample, so an impossible level throws
    // whatever the domain holds.
    for (int level : levels) {
        if (level < 0 || level > 100)
            throw Error(QStringLiteral("There is no %1th percentile.").arg(level));
        out.points.push_back({level});
    }
    if (s.empty())
        return out;
    checkStop(options);

    const std::size_t n = s.size(), levelCount = levels.size();
    const double total = s.total;
    // Per level, the values at or below its percentile: positions [0, below[j]).
    std::vector<std::size_t> below(levelCount);
    // One place per level, and the mean in the last.
    std::vector<double> estimates(levelCount + 1);
    for (std::size_t j = 0; j < levelCount; ++j) {
        PercentilePoint& pt = out.points[j];
        pt.value = s.quantile(pt.level / 100.0);
        // Ties at the percentile are all counted, so the share can exceed the level: for 1, 2, 2,
        // 3 with equal weights the median is 2, three values are at or below it and the share is
        // 0.75. The value comes from the sample, so the count is at least 1 and the index below is
        // valid.
        below[j] = static_cast<std::size_t>(
            std::upper_bound(s.values.begin(), s.values.end(), pt.value) - s.values.begin());
        pt.share = s.cumulative[below[j] - 1] / total;
        estimates[j] = pt.share;
    }
    long double weighted = 0;
    for (std::size_t k = 0; k < n; ++k)
        weighted += static_cast<long double>(s.weights[k]) * s.values[k];
    out.mean = static_cast<double>(weighted) / total;
    estimates[levelCount] = out.mean;

    // The unit totals: the weight, then per level the weight at or below its percentile, then
    // the weighted value (the mean's numerator) last.
    Variances var;
    const std::size_t figures = levelCount + 1;
    if (!store.approximateDesign()) {
        // Width is the levels plus two: the weight in front and the weighted value at the end.
        totals.reset(store.unitCount(), static_cast<int>(figures + 1));
        const std::uint32_t* unitOf = store.recordUnits().data();
        for (std::size_t k = 0; k < n; ++k) {
            if (k % kRecordsBetweenChecks == 0)
                checkStop(options);
            const double w = s.weights[k];
            double* t = totals.unit(unitOf[s.records[k]]);
            t[0] += w;
            // The sample is sorted, so comparing positions replaces comparing values.
            for (std::size_t j = 0; j < levelCount; ++j)
                if (k < below[j])
                    t[1 + j] += w;
            t[figures] += w * s.values[k];
        }
        var = designVariances(store, totals, estimates, total);
    } else {
        // Each record is a unit of the one stratum, which holds every record of the table. The
        // z of a domain sum to 0 but for rounding, so their plain sum of squares loses nothing.
        std::vector<double> sum(figures, 0.0), squares(figures, 0.0);
        for (std::size_t k = 0; k < n; ++k) {
            if (k % kRecordsBetweenChecks == 0)
                checkStop(options);
            const double w = s.weights[k];
            for (std::size_t f = 0; f < figures; ++f) {
                const double t = f < levelCount ? (k < below[f] ? w : 0.0) : w * s.values[k];
                const double z = (t - estimates[f] * w) / total;
                sum[f] += z;
                squares[f] += z * z;
            }
        }
        // Counts the records of the whole table, not of the sample: those outside the domain are
        // units with z = 0, and add nothing to either sum.
        const double units = static_cast<double>(store.records());
        var.v.assign(figures, 0.0);
        // The sum of squares about the mean, from the plain sums: squares less sum squared over
        // the number of units.
        if (units >= 2)
            for (std::size_t f = 0; f < figures; ++f)
                var.v[f] = units / (units - 1) * (squares[f] - sum[f] * sum[f] / units);
        var.units = static_cast<int>(n);
        var.strata = 1;
        var.singleUnitStrata = units < 2 ? 1 : 0;
    }

    out.units = var.units;
    out.strata = var.strata;
    out.singleUnitStrata = var.singleUnitStrata;
    // Twelve units in five strata leave 7 degrees of freedom. With none left there is no t, and
    // the intervals and the mean's standard error are not set.
    out.df = var.units - var.strata;
    const bool interval95 = out.df >= 1;
    out.t = interval95 ? t95(out.df) : kNoValue;
    for (std::size_t j = 0; j < levelCount; ++j) {
        PercentilePoint& pt = out.points[j];
        // Rounding in the subtraction of the approximate design can leave a tiny negative
        // variance, which would make the root NaN.
        pt.shareSe = std::sqrt(std::max(var.v[j], 0.0));
        if (!interval95)
            continue;
        // The interval is formed on the share and carried back to values through quantile(). A
        // share of 0.5 with error 0.05 and t = 2 reads the quantiles at 0.4 and 0.6; if those are
        // 40 and 64, the standard error is 24 / 4 = 6. The bounds are held within 0 and 1, outside
        // which quantile() gives no value.
        pt.low = s.quantile(std::max(0.0, pt.share - out.t * pt.shareSe));
        pt.high = s.quantile(std::min(1.0, pt.share + out.t * pt.shareSe));
        pt.se = (pt.high - pt.low) / (2 * out.t);
    }
    if (interval95) {
        out.meanSe = std::sqrt(std::max(var.v[levelCount], 0.0));
        const Interval ci = interval(out.mean, out.meanSe, out.df, IntervalScale::Log);
        out.meanLow = ci.low;
        out.meanHigh = ci.high;
    }
    return out;
}

/// Fills `into` with the values of `from` at `positions`, in their order.
void gather(const PercentileSample& from, std::span<const std::uint32_t> positions,
            PercentileSample& into) {
    // Resizing lets a caller reuse the same sample without allocating anew for a smaller part. The
    // positions must follow ascending values, or the result is not a sorted sample. The count of
    // domain records is left for the caller to set, and the two samples must be different objects.
    into.values.resize(positions.size());
    into.weights.resize(positions.size());
    into.records.resize(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        into.values[i] = from.values[positions[i]];
        into.weights[i] = from.weights[positions[i]];
        into.records[i] = from.records[positions[i]];
    }
    accumulate(into);
}

} // namespace

std::span<const PercentileMeasure> percentileMeasures() {
    return measureList();
}

std::span<const QString> percentileWeightCaptions() {
    static const QString captions[] = {QStringLiteral("buildings"), QStringLiteral("floorspace")};
    return captions;
}

// An index outside the list gives false, where percentileSample() would throw.
bool usersOnlyApplies(int measure) {
    return measure >= 0 && measure < static_cast<int>(measureList().size()) &&
           measureList()[static_cast<size_t>(measure)].fuel.has_value();
}

double PercentileSample::quantile(double p) const {
    // Written as a negation so that a NaN is turned away too.
    if (values.empty() || !(p >= 0 && p <= 1))
        return kNoValue;
    // The last value whose running weight is at most p of the whole; the next one unless that
    // running weight is p itself. None at all: the first value.
    const auto after = std::upper_bound(cumulative.begin(), cumulative.end(), p * total);
    if (after == cumulative.begin())
        return values.front();
    const std::size_t at = static_cast<std::size_t>(after - cumulative.begin()) - 1;
    // With weights 1, 1, 2 the running weights are 1, 2, 4. For p = 0.5 the second value's share
    // is exactly 0.5 and it is returned; for p = 0.6 the same value is found, its share falls
    // short and the third is returned.
    if (p - cumulative[at] / total == 0)
        return values[at];
    // A p just under 1 can round to the full total, and the next position would then lie past the
    // end.
    return values[std::min(at + 1, values.size() - 1)];
}

PercentileSample percentileSample(const SurveyStore& store, const RecordSet& domain,
                                  const PercentileChoice& choice, const WorkOptions& options) {
    if (choice.measure < 0 || choice.measure >= static_cast<int>(measureList().size()))
        throw Error(QStringLiteral("There is no such measure of percentiles."));
    if (domain.size() != store.records())
        throw Error(QStringLiteral("The records are not those of the survey table read."));
    const PercentileMeasure& m = measureList()[static_cast<size_t>(choice.measure)];
    const double* num = store.column(m.num).data();
    const double* den = store.column(m.den).data();
    const double* survey = store.column(Var::adjwt5).data();
    const double* weight =
        choice.weight == PercentileWeight::Floorspace ? store.column(Var::sqft5).data() : survey;
    // Null unless users alone are wanted and the measure has a fuel, which switches the test in
    // the loop off.
    const double* fuel = choice.usersOnly && m.fuel ? store.column(*m.fuel).data() : nullptr;

    PercentileSample s;
    std::vector<std::uint64_t> keys;
    const std::size_t most = domain.count();
    keys.reserve(most);
    s.values.reserve(most);
    s.weights.reserve(most);
    s.records.reserve(most);
    const auto words = domain.words();
    for (std::size_t wi = 0; wi < words.size(); ++wi) {
        if (wi % kWordsBetweenChecks == 0)
            checkStop(options);
        // Visits the set bits from the lowest, clearing one at a time: bits 1 and 3 of word 1 are
        // records 65 and 67.
        for (std::uint64_t bits = words[wi]; bits; bits &= bits - 1) {
            const std::size_t i = wi * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            // Counted before the exclusions, so that the summary can set the records of the domain
            // against those with a value.
            ++s.domainRecords;
            // Leaves out records without a positive weight, those whose ratio would divide by zero
            // and, when asked, buildings that use none of the fuel.
            if (!(survey[i] > 0) || den[i] == 0 || !(weight[i] > 0) || (fuel && fuel[i] == 0))
                continue;
            // Both columns carry the building's weight, which cancels: 1,000 square feet using
            // 50,000 thousand Btu at weight 20 are stored as 20,000 and 1,000,000, giving 50.
            // Adding 0.0 turns -0 into 0.
            const double v = m.scale * num[i] / den[i] + 0.0;
            keys.push_back(orderKey(v));
            s.values.push_back(v);
            s.weights.push_back(weight[i]);
            s.records.push_back(static_cast<std::uint32_t>(i));
        }
    }

    // Values were pushed in record order, so equal ones stay in it and the result is the same on
    // each run.
    const std::vector<std::uint32_t> order = sortedOrder(keys, options);
    PercentileSample sorted;
    sorted.domainRecords = s.domainRecords;
    gather(s, order, sorted);
    return sorted;
}

PercentileSummary summarizePercentiles(const SurveyStore& store, const PercentileSample& sample,
                                       std::span<const int> levels, const WorkOptions& options) {
    UnitTotals totals;
    return summarize(store, sample, levels, totals, options);
}

PercentileSummary percentiles(const SurveyStore& store, const RecordSet& domain,
                              const PercentileChoice& choice, std::span<const int> levels,
                              const WorkOptions& options) {
    return summarizePercentiles(store, percentileSample(store, domain, choice, options), levels,
                                options);
}

CrossTable medianTable(const SurveyStore& store, const RecordSet& domain,
                       const PercentileChoice& choice, std::span<const std::uint8_t> rowCodes,
                       int rows, std::span<const std::uint8_t> colCodes, int cols,
                       const WorkOptions& options) {
    if (rows < 1 || cols < 1 || rowCodes.size() != store.records() ||
        colCodes.size() != store.records() || domain.size() != store.records())
        throw Error(QStringLiteral("A table needs a row and a column code for every record."));
    const PercentileSample all = percentileSample(store, domain, choice, options);

    // Domains: the cells row by row, the rows, the columns, the total.
    const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    // For 2 rows and 3 columns, cells take 0 to 5, rows 6 and 7, columns 8 to 10 and the total 11.
    const std::size_t domains = cells + static_cast<std::size_t>(rows + cols) + 1;
    // The four domains a record belongs to. A code beyond the table's rows or columns leaves the
    // record out of them all, the total included.
    auto domainsOf = [&](std::size_t i, std::size_t(&d)[4]) {
        const int r = rowCodes[i], c = colCodes[i];
        if (r >= rows || c >= cols)
            return false;
        d[0] = static_cast<std::size_t>(r * cols + c);
        d[1] = cells + static_cast<std::size_t>(r);
        d[2] = cells + static_cast<std::size_t>(rows + c);
        d[3] = domains - 1;
        return true;
    };
    // Counted over the domain, not the sample, so records without a value are included.
    std::vector<std::size_t> records(domains, 0);
    domain.forEach([&](std::size_t i) {
        std::size_t d[4];
        if (domainsOf(i, d))
            for (std::size_t x : d)
                ++records[x];
    });

    // Each domain's positions in the set's sorted sample, in order.
    std::vector<std::size_t> start(domains + 1, 0);
    for (std::size_t k = 0; k < all.size(); ++k) {
        std::size_t d[4];
        if (domainsOf(all.records[k], d))
            for (std::size_t x : d)
                ++start[x + 1];
    }
    // Counts were put one place up, so the running sum gives each domain's start and, in the next
    // place, its end: 2, 0, 3 become 0, 2, 2, 5.
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<std::uint32_t> positions(start.back());
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    // Positions are handed out in ascending order, so each domain's list is already sorted by
    // value and needs no sort of its own.
    for (std::size_t k = 0; k < all.size(); ++k) {
        std::size_t d[4];
        if (domainsOf(all.records[k], d))
            for (std::size_t x : d)
                positions[next[x]++] = static_cast<std::uint32_t>(k);
    }

    const int median[] = {50};
    UnitTotals totals;
    PercentileSample part;
    // Calls must follow one another, as they share the sample and the unit totals as scratch.
    auto estimate = [&](std::size_t d, const QString& id) {
        checkStop(options);
        gather(all, std::span(positions).subspan(start[d], start[d + 1] - start[d]), part);
        part.domainRecords = records[d];
        const PercentileSummary s = summarize(store, part, median, totals, options);
        const PercentilePoint& m = s.points.front();
        CellEstimate c;
        c.records = records[d];
        c.units = s.units;
        c.strata = s.strata;
        Figure& f = c.figure;
        f.id = id;
        f.estimate = m.value;
        f.low = m.low;
        f.high = m.high;
        f.se = m.se;
        // In per cent of the estimate: an error of 6 on 20 is 30, which gets flag 1 below. Exactly
        // 25 and exactly 50 get 1 as well.
        f.rse = f.estimate != 0 ? 100 * f.se / std::abs(f.estimate) : kNoValue;
        f.deff = kNoValue;
        f.n = static_cast<int>(std::min<std::size_t>(s.reporting, std::numeric_limits<int>::max()));
        f.df = s.df;
        f.flag = f.rse > 50 ? 2 : f.rse >= 25 ? 1 : 0;
        return std::pair{c, s.singleUnitStrata};
    };

    CrossTable t;
    t.rows = rows;
    t.cols = cols;
    // Row by row, so that cell (r, c) stands at r x cols + c, the numbering of domainsOf.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            t.cells.push_back(estimate(static_cast<std::size_t>(r * cols + c),
                                       QStringLiteral("cell:%1:%2").arg(r).arg(c))
                                  .first);
    for (int r = 0; r < rows; ++r)
        t.rowMargins.push_back(
            estimate(cells + static_cast<std::size_t>(r), QStringLiteral("row:%1").arg(r)).first);
    for (int c = 0; c < cols; ++c)
        t.colMargins.push_back(
            estimate(cells + static_cast<std::size_t>(rows + c), QStringLiteral("col:%1").arg(c))
                .first);
    // The design's count of single-unit strata is that of the total; those of the cells and
    // margins are dropped.
    const auto [total, single] = estimate(domains - 1, QStringLiteral("total"));
    t.total = total;
    t.design.approximateDesign = store.approximateDesign();
    t.design.singleUnitStrata = single;
    return t;
}

CrossTable medianTable(const SurveyStore& store, const RecordSet& domain,
                       const PercentileChoice& choice, const Classification& rows,
                       const Classification& cols, const WorkOptions& options) {
    return medianTable(store, domain, choice, rows.codes, static_cast<int>(rows.values.size()),
                       cols.codes, static_cast<int>(cols.values.size()), options);
}

} // namespace kesta
