#include "survey/interval.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kesta {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;
constexpr double kLogSqrt2Pi = 0.91893853320467274178; // log(sqrt(2 pi))

// Above this many degrees of freedom the quantile comes from its expansion in 1 / df, whose
// first neglected term is below 1e-14 of the quantile there, and the incomplete beta's
// normalising constant would lose digits to cancellation.
constexpr double kExpansionDf = 1000;

/// log Gamma(x) for x > 0: Stirling's series from x >= 10 on (its first neglected term is below
/// 1e-17 there), below that lifted by the recurrence Gamma(x + 1) = x Gamma(x). Ours rather
/// than std::lgamma, which may write the global `signgam` and so is not safe off the main
/// thread.
double logGamma(double x) {
    double shift = 0;
    while (x < 10) {
        shift -= std::log(x);
        x += 1;
    }
    const double inv = 1 / x, inv2 = inv * inv;
    const double series =
        inv *
        (1.0 / 12 +
         inv2 * (-1.0 / 360 +
                 inv2 * (1.0 / 1260 +
                         inv2 * (-1.0 / 1680 + inv2 * (1.0 / 1188 + inv2 * (-691.0 / 360360))))));
    return shift + (x - 0.5) * std::log(x) - x + kLogSqrt2Pi + series;
}

/// The continued fraction of the regularized incomplete beta function (modified Lentz), good
/// for x < (a + 1) / (a + b + 2).
double betaFraction(double a, double b, double x) {
    constexpr double tiny = 1e-300;
    double c = 1, d = 1 - (a + b) * x / (a + 1);
    if (std::fabs(d) < tiny)
        d = tiny;
    d = 1 / d;
    double h = d;
    for (int m = 1; m <= 10000; ++m) {
        const double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((a + m2 - 1) * (a + m2));
        d = 1 + aa * d;
        d = std::fabs(d) < tiny ? tiny : d;
        c = 1 + aa / c;
        c = std::fabs(c) < tiny ? tiny : c;
        d = 1 / d;
        h *= d * c;
        aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1));
        d = 1 + aa * d;
        d = std::fabs(d) < tiny ? tiny : d;
        c = 1 + aa / c;
        c = std::fabs(c) < tiny ? tiny : c;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1) < 1e-16)
            break;
    }
    return h;
}

/// The regularized incomplete beta function I_x(a, b) for a, b > 0, with y = 1 - x given
/// apart so that neither loses digits to the other.
double incompleteBeta(double a, double b, double x, double y) {
    if (x <= 0)
        return 0;
    if (y <= 0)
        return 1;
    const double front =
        std::exp(a * std::log(x) + b * std::log(y) - logGamma(a) - logGamma(b) + logGamma(a + b));
    if (x < (a + 1) / (a + b + 2))
        return front * betaFraction(a, b, x) / a;
    return 1 - front * betaFraction(b, a, y) / b;
}

/// P(T > t) for t >= 0: half the incomplete beta I_x(df / 2, 1 / 2) at x = df / (df + t^2).
double upperTail(double t, double df) {
    const double t2 = t * t;
    return 0.5 * incompleteBeta(df / 2, 0.5, df / (df + t2), t2 / (df + t2));
}

double density(double t, double df) {
    return std::exp(logGamma((df + 1) / 2) - logGamma(df / 2) - 0.5 * std::log(df * kPi) -
                    (df + 1) / 2 * std::log1p(t * t / df));
}

/// The standard normal quantile for 0.5 <= p < 1, by Newton's method on the upper tail
/// erfc(z / sqrt 2) / 2, which converges from 0 for every p.
double normalUpper(double p) {
    const double q = 1 - p;
    // A start within a few per cent (the logistic-like tail approximation).
    double z = std::sqrt(-2 * std::log(q)) - 0.8 / std::sqrt(-2 * std::log(q) + 0.6);
    if (!(z > 0))
        z = 0;
    for (int i = 0; i < 100; ++i) {
        const double tail = 0.5 * std::erfc(z / std::sqrt(2.0));
        const double phi = std::exp(-0.5 * z * z - kLogSqrt2Pi);
        const double step = (tail - q) / phi;
        z += step;
        if (std::fabs(step) <= 1e-16 * std::max(1.0, z))
            break;
    }
    return z;
}

/// The quantile of t for 0.5 < p < 1 from the normal quantile by the Cornish-Fisher expansion
/// in 1 / df (four terms).
double expansion(double z, double df) {
    const double z2 = z * z;
    const double g1 = (z2 + 1) * z / 4;
    const double g2 = ((5 * z2 + 16) * z2 + 3) * z / 96;
    const double g3 = (((3 * z2 + 19) * z2 + 17) * z2 - 15) * z / 384;
    const double g4 = ((((79 * z2 + 776) * z2 + 1482) * z2 - 1920) * z2 - 945) * z / 92160;
    return z + (g1 + (g2 + (g3 + g4 / df) / df) / df) / df;
}

/// The quantile of t for 0.5 < p < 1 and 1 <= df <= kExpansionDf: Newton's method on the upper
/// tail, kept inside a bracket that bisection narrows whenever a step would leave it.
double studentUpper(double p, double df) {
    const double q = 1 - p;
    double t = expansion(normalUpper(p), df);
    double lo = 0, hi = std::max(1.0, t);
    while (upperTail(hi, df) > q)
        hi *= 2;
    for (int i = 0; i < 200; ++i) {
        const double tail = upperTail(t, df);
        if (tail > q)
            lo = t;
        else
            hi = t;
        double next = t + (tail - q) / density(t, df);
        if (!(next > lo && next < hi))
            next = (lo + hi) / 2;
        const bool done = std::fabs(next - t) <= 1e-15 * t;
        t = next;
        if (done || hi - lo <= 1e-15 * hi)
            break;
    }
    return t;
}

} // namespace

double studentQuantile(double p, double df) {
    if (!(p > 0 && p < 1) || !(df >= 1))
        return kNaN;
    if (p == 0.5)
        return 0;
    const double upper = std::max(p, 1 - p);
    const double t = std::isinf(df)      ? normalUpper(upper)
                     : df > kExpansionDf ? expansion(normalUpper(upper), df)
                                         : studentUpper(upper, df);
    return p > 0.5 ? t : -t;
}

double t95(double df) {
    return studentQuantile(0.975, df);
}

int designDf(std::int64_t units, std::int64_t strata) {
    return static_cast<int>(std::max<std::int64_t>(1, units - strata));
}

int designDf(std::span<const std::pair<std::int64_t, std::int64_t>> recordUnits) {
    std::set<std::pair<std::int64_t, std::int64_t>> units(recordUnits.begin(), recordUnits.end());
    std::set<std::int64_t> strata;
    for (const auto& u : units)
        strata.insert(u.first);
    return designDf(static_cast<std::int64_t>(units.size()),
                    static_cast<std::int64_t>(strata.size()));
}

Interval interval(double estimate, double se, double df, IntervalScale scale, double level) {
    if (std::isnan(estimate) || !(se >= 0) || !(level > 0 && level < 1))
        return {};
    if (se == 0)
        return {estimate, estimate};
    const double t = studentQuantile((1 + level) / 2, df);
    if (std::isnan(t))
        return {};
    if (scale == IntervalScale::Log) {
        if (estimate > 0) {
            const double spread = t * se / estimate;
            return {estimate * std::exp(-spread), estimate * std::exp(spread)};
        }
        return {std::max(0.0, estimate - t * se), estimate + t * se};
    }
    return {estimate - t * se, estimate + t * se};
}

} // namespace kesta
