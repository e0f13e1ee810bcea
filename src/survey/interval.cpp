#include "survey/interval.h"

#include <algorithm>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <set>

namespace kesta {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Arguments are checked before the library is called; what is left for it to report (an
// overflow in a far tail) comes back as a value, never as an exception off the window's thread.
using Quiet = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::pole_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>;

} // namespace

double studentQuantile(double p, double df) {
    if (!(p > 0 && p < 1) || !(df >= 1))
        return kNaN;
    if (p == 0.5)
        return 0;
    if (std::isinf(df))
        return boost::math::quantile(boost::math::normal_distribution<double, Quiet>(), p);
    return boost::math::quantile(boost::math::students_t_distribution<double, Quiet>(df), p);
}

double t95(double df) {
    return studentQuantile(0.975, df);
}

int designDf(std::int64_t units, std::int64_t strata) {
    return static_cast<int>(
        std::clamp<std::int64_t>(units - strata, 0, std::numeric_limits<int>::max()));
}

int designDf(std::span<const std::pair<std::int64_t, std::int64_t>> recordUnits) {
    std::set<std::pair<std::int64_t, std::int64_t>> units(recordUnits.begin(), recordUnits.end());
    std::set<std::int64_t> strata;
    for (const auto& u : units)
        strata.insert(u.first);
    return designDf(static_cast<std::int64_t>(units.size()),
                    static_cast<std::int64_t>(strata.size()));
}

namespace {

/// The multiplier of a two-sided interval at `level`, or NaN where there is none.
double multiplier(double se, double df, double level) {
    if (!(se >= 0) || !(level > 0 && level < 1) || !(df >= 1))
        return kNaN;
    return studentQuantile((1 + level) / 2, df);
}

} // namespace

Interval interval(double estimate, double se, double df, IntervalScale scale, double level) {
    const double t = multiplier(se, df, level);
    if (std::isnan(estimate) || std::isnan(t))
        return {};
    if (se == 0)
        return {estimate, estimate};
    if (scale == IntervalScale::Log) {
        if (estimate > 0) {
            const double spread = t * se / estimate;
            return {estimate * std::exp(-spread), estimate * std::exp(spread)};
        }
        return {std::max(0.0, estimate - t * se), estimate + t * se};
    }
    return {estimate - t * se, estimate + t * se};
}

Interval shareInterval(double share, double se, double df, double whole, double level) {
    const double t = multiplier(se, df, level);
    if (std::isnan(t) || !(whole > 0))
        return {};
    const double p = share / whole;
    if (!(p > 0 && p < 1))
        return {};
    if (se == 0)
        return {share, share};
    // logit(p) +- t s / (p (1 - p)), and back through 1 / (1 + exp(-x)).
    const double logit = std::log(p) - std::log1p(-p);
    const double spread = t * (se / whole) / (p * (1 - p));
    const auto back = [whole](double x) { return whole / (1 + std::exp(-x)); };
    return {back(logit - spread), back(logit + spread)};
}

} // namespace kesta
