#pragma once
// The distribution of a per-building figure over a set: each building's own energy or floorspace
// intensity, its percentiles with Woodruff's intervals, and the mean of the buildings' values,
// on the column store. The columns of `main` hold each building's value times its weight, so a
// building's own intensity is the quotient of two of its weighted columns.
//
// Definitions, those of R's survey package (svyquantile(..., qrule = "math",
// interval.type = "mean") and svymean) but at the ends of the range:
// - Q(p) is the smallest value at which the weighted share of the buildings at or below it
//   reaches p; Q(0) is the smallest value (R's rule gives the second smallest value wherever
//   the smallest one's share alone exceeds p).
// - The interval of Q(p) is [Q(max(0, F - t s)), Q(min(1, F + t s))], F the estimated share at or
//   below Q(p), s its design-based standard error (strata, sample units drawn with replacement,
//   units without buildings of the set counting with 0) and t the 0.975 quantile of Student's t
//   with the set's degrees of freedom (R leaves an end whose share falls outside [0, 1] NaN).
//   Its standard error is half its width over t.
// - The mean is the weighted mean of the values, its interval on the log scale.
// - The degrees of freedom are the units holding buildings whose values enter, less their
//   strata. With none (every such building in one unit) there are no intervals and no standard
//   errors.
//
//     const PercentileSummary s = percentiles(store, *domain,
//                                             {0, PercentileWeight::Buildings, false},
//                                             kPercentileLevels, {stop});
//     s.points[3].value; // the median, in the measure's unit
//
// Every function only reads the store and the domain, runs on the calling thread and may run on
// any thread, any number at once; they check options.stop between chunks of records and throw
// Cancelled when it is requested.

#include "survey/estimate.h"
#include "survey/measures.h"
#include "survey/recordset.h"
#include "survey/store.h"
#include "survey/work.h"

#include <QString>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace kesta {

/// A per-building figure: scale x the building's `num` over its `den` (weighted columns both, so
/// the weight cancels), in the unit the grids and the panel show it in.
struct PercentileMeasure {
    QString caption; // "Site energy per square foot, all main fuels (thousand Btu)"
    QString unit;    // "thousand Btu per square foot"
    Var num = Var::mfbtu5;
    Var den = Var::sqft5; // sqft5, adjwt5 or nwker5
    double scale = 1;
    /// The fuel whose users "users of the fuel only" keeps (its energy not zero); none for the
    /// floorspace measures, to which the choice does not apply.
    std::optional<Var> fuel;
};

/// Site energy per square foot of all main fuels, of electricity, natural gas, fuel oil and
/// district steam; primary electricity per square foot; energy of all main fuels per building
/// and per worker; floorspace per building and per worker.
std::span<const PercentileMeasure> percentileMeasures();

/// What the share below a value counts.
enum class PercentileWeight : int {
    Buildings,  // the survey weight `adjwt5`
    Floorspace, // the weight times the building's floorspace (`sqft5`)
};
/// "buildings" and "floorspace", in the order of PercentileWeight.
std::span<const QString> percentileWeightCaptions();

struct PercentileChoice {
    int measure = 0; // an index into percentileMeasures()
    PercentileWeight weight = PercentileWeight::Buildings;
    /// Also leaves out buildings whose energy of the measure's fuel is zero (or Null, which the
    /// store reads as 0); ignored for a measure without a fuel.
    bool usersOnly = false;
    bool operator==(const PercentileChoice&) const = default;
};

/// Whether "users of the fuel only" applies to the measure at `measure`.
bool usersOnlyApplies(int measure);

/// The percentiles a summary gives by default, in per cent.
inline constexpr std::array<int, 7> kPercentileLevels = {5, 10, 25, 50, 75, 90, 95};

/// The buildings of a set whose values enter, in ascending order of value, ties in record order.
/// Left out are buildings whose value is undefined (a weight not above 0, a divisor of 0: no
/// floorspace, no workers; a Null reads as 0), under floorspace weighting those without
/// floorspace, and with usersOnly the buildings that do not use the fuel.
struct PercentileSample {
    std::vector<double> values;
    std::vector<double> weights;
    std::vector<std::uint32_t> records;
    /// Running sums of `weights`, each rounded from an extended-precision sum.
    std::vector<double> cumulative;
    double total = 0;              // the sum of the weights
    std::size_t domainRecords = 0; // the set's records, whether their values enter or not

    std::size_t size() const { return values.size(); }
    bool empty() const { return values.empty(); }
    /// Q(p) for 0 <= p <= 1; NaN for an empty sample or a p outside [0, 1].
    double quantile(double p) const;
};

/// The values of the records of `domain` under `choice`. Throws Error for a measure out of range
/// or a domain that is not of the store's records.
PercentileSample percentileSample(const SurveyStore& store, const RecordSet& domain,
                                  const PercentileChoice& choice, const WorkOptions& options = {});

inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

/// One percentile; NaN where not defined (no values; no interval without degrees of freedom).
struct PercentilePoint {
    int level = 50;          // in per cent
    double value = kNoValue; // Q(level / 100)
    double low = kNoValue;   // Woodruff's 95% interval
    double high = kNoValue;
    double se = kNoValue;    // half the interval's width over t
    double share = kNoValue; // F: the estimated share at or below the value
    double shareSe = kNoValue;
};

struct PercentileSummary {
    std::vector<PercentilePoint> points; // in the order of the levels asked for
    double mean = kNoValue;
    double meanSe = kNoValue;  // NaN without degrees of freedom
    double meanLow = kNoValue; // 95%, on the log scale
    double meanHigh = kNoValue;
    std::size_t records = 0;   // n: the set's surveyed buildings
    std::size_t reporting = 0; // the buildings whose values enter
    int units = 0;             // sample units and strata holding buildings whose values enter
    int strata = 0;
    int singleUnitStrata = 0; // of those strata, the ones of one unit, which add no variance
    int df = 0;               // units - strata; 0 also when no value enters
    double t = kNoValue;      // the interval's multiplier; NaN without degrees of freedom
};

/// The percentiles at `levels` (per cent, 0 to 100) and the mean of a sample of the store's
/// records.
PercentileSummary summarizePercentiles(const SurveyStore& store, const PercentileSample& sample,
                                       std::span<const int> levels = kPercentileLevels,
                                       const WorkOptions& options = {});

/// percentileSample() and summarizePercentiles() in one.
PercentileSummary percentiles(const SurveyStore& store, const RecordSet& domain,
                              const PercentileChoice& choice,
                              std::span<const int> levels = kPercentileLevels,
                              const WorkOptions& options = {});

/// A two-way table of medians, shaped as crossTable() shapes a table of totals and ratios (the
/// same cells, margins, ids and codes): each cell, margin and the total the median of `choice`
/// over its buildings, with its Woodruff interval. A Figure holds the median as its estimate,
/// its interval as low and high, half the interval's width over t as its SE, the RSE and flag
/// from that SE, the buildings whose values enter as n, and the degrees of freedom (0 without
/// an interval, whose SE, RSE and ends are then NaN); the design effect is NaN. A CellEstimate's
/// records are the cell's records; its units and strata those holding buildings whose values
/// enter. One sort of the set's values serves every cell.
CrossTable medianTable(const SurveyStore& store, const RecordSet& domain,
                       const PercentileChoice& choice, std::span<const std::uint8_t> rowCodes,
                       int rows, std::span<const std::uint8_t> colCodes, int cols,
                       const WorkOptions& options = {});
/// The same table by two classifications of the store, a row and a column per value.
CrossTable medianTable(const SurveyStore& store, const RecordSet& domain,
                       const PercentileChoice& choice, const Classification& rows,
                       const Classification& cols, const WorkOptions& options = {});

} // namespace kesta
