#pragma once
// Confidence intervals of design-based estimates: Student's t with the degrees of freedom of the
// design, and for figures that cannot be negative an interval on the log scale, which stays
// above zero however large the standard error.

#include <cstdint>
#include <limits>
#include <span>
#include <utility>

namespace kesta {

/// The quantile of Student's t distribution with `df` degrees of freedom at probability `p`:
/// the t with P(T <= t) = p. `df` may be fractional and may be infinite (the standard normal
/// quantile). NaN when p lies outside (0, 1), when df < 1 or when an argument is NaN.
double studentQuantile(double p, double df);

/// The multiplier of a two-sided 95% interval with `df` degrees of freedom: the 0.975 quantile
/// of t (12.706 for one degree of freedom, 1.960 for infinitely many).
double t95(double df);

/// The degrees of freedom of a domain's estimates under a stratified design with primary units
/// drawn with replacement: the primary units that hold records of the domain less the strata
/// that hold records of the domain, and at least 1.
int designDf(std::int64_t units, std::int64_t strata);

/// The same, counted from the (stratum, unit) pair of every record of the domain, in any order
/// and with repeats. A unit is known by its stratum and its own number, as units of different
/// strata may share numbers. No records give 1.
int designDf(std::span<const std::pair<std::int64_t, std::int64_t>> recordUnits);

struct Interval {
    double low = std::numeric_limits<double>::quiet_NaN();
    double high = std::numeric_limits<double>::quiet_NaN();
};

/// How a figure's interval is formed.
enum class IntervalScale {
    /// estimate +- t x SE: for figures that may take either sign (differences).
    Linear,
    /// estimate x exp(+- t x SE / estimate): for totals and ratios of quantities that are never
    /// negative; the interval never reaches below zero and is wider above than below.
    Log,
};

/// The two-sided interval at `level` (0.95 by default) of an estimate with standard error `se`
/// and `df` degrees of freedom (infinite: the normal interval). NaN in any argument, a negative
/// SE or a level outside (0, 1) give NaN ends. An SE of 0 gives the estimate at both ends. On
/// the log scale an estimate that is not above zero has no log; its interval is the linear one
/// with the lower end raised to 0.
Interval interval(double estimate, double se, double df, IntervalScale scale, double level = 0.95);

} // namespace kesta
