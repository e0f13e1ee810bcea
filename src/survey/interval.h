#pragma once
// Confidence intervals of design-based estimates: Student's t with the degrees of freedom of the
// design, for figures that cannot be negative an interval on the log scale, which stays above
// zero however large the standard error, and for shares one on the logit scale, which stays
// within 0 and the whole. Below one degree of freedom there is no interval.

#include <cstdint>
#include <limits>
#include <span>
#include <utility>

namespace kesta {

/// The quantile of Student's t distribution with `df` degrees of freedom at probability `p`:
/// the t with P(T <= t) = p. `df` may be fractional and may be infinite (the standard normal
/// quantile), from Boost.Math. NaN when p lies outside (0, 1), when df < 1 or when an argument is
/// NaN.
double studentQuantile(double p, double df);

/// The multiplier of a two-sided 95% interval with `df` degrees of freedom: the 0.975 quantile
/// of t (12.706 for one degree of freedom, 1.960 for infinitely many).
double t95(double df);

/// The degrees of freedom of a domain's estimates under a stratified design with primary units
/// drawn with replacement: the primary units that hold records of the domain less the strata
/// that hold records of the domain (0 for a domain inside one unit, or no records at all).
int designDf(std::int64_t units, std::int64_t strata);

/// The same, counted from the (stratum, unit) pair of every record of the domain, in any order
/// and with repeats. A unit is known by its stratum and its own number, as units of different
/// strata may share numbers. No records give 0.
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
/// SE, fewer than one degree of freedom or a level outside (0, 1) give NaN ends: no interval.
/// An SE of 0 gives the estimate at both ends. On the log scale an estimate that is not above
/// zero has no log; its interval is the linear one with the lower end raised to 0.
Interval interval(double estimate, double se, double df, IntervalScale scale, double level = 0.95);

/// The interval of a share of `whole` (1 for a proportion, 100 for a percentage) with standard
/// error `se`, on the logit scale: for p = share / whole in (0, 1) and s = se / whole,
/// logit(p) +- t x s / (p (1 - p)) transformed back, so that both ends lie within 0 and the
/// whole. A share of exactly 0 or the whole, or outside them, has no interval (NaN ends), and so
/// have the cases interval() gives none; an SE of 0 gives the share at both ends.
Interval shareInterval(double share, double se, double df, double whole = 1, double level = 0.95);

} // namespace kesta
