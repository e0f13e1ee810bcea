#include "survey/interval.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace kesta;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void expectRelative(double got, double want, double tolerance, const std::string& what) {
    EXPECT_LE(std::abs(got - want), tolerance * std::abs(want))
        << what << ": got " << got << ", want " << want;
}

} // namespace

// The 0.975 quantiles of t, to seventeen digits (R's qt), from one degree of freedom to the
// normal limit, across the change of method at 1,000 degrees of freedom.
TEST(Interval, TQuantilesAgainstKnownValues) {
    const struct {
        double df, t;
    } table[] = {
        {1, 12.7062047361746941},   {2, 4.3026527297494619},    {3, 3.1824463052837078},
        {4, 2.7764451051977934},    {5, 2.5705818356363137},    {6, 2.4469118511449688},
        {7, 2.3646242515927844},    {8, 2.3060041352041658},    {9, 2.2621571627982049},
        {10, 2.2281388519862739},   {12, 2.1788128296672284},   {15, 2.1314495455597751},
        {20, 2.0859634472658648},   {25, 2.0595385527532977},   {30, 2.0422724563012378},
        {40, 2.0210753903062733},   {50, 2.0085591121007607},   {60, 2.0002978220142595},
        {80, 1.9900634212544459},   {100, 1.9839715185235516},  {120, 1.9799304050824222},
        {200, 1.9718962236339079},  {500, 1.9647198374673673},  {999, 1.9623414611334493},
        {1000, 1.9623390808264076}, {1001, 1.9623367052808791}, {5000, 1.9604385517065075},
        {1e5, 1.9599877075346088},  {1e6, 1.9599663568141066},  {kInf, 1.9599639845400536},
    };
    for (const auto& row : table)
        expectRelative(t95(row.df), row.t, 1e-12, "df " + std::to_string(row.df));

    // Other probabilities, fractional degrees of freedom, the lower tail, a far tail.
    const struct {
        double p, df, t;
    } others[] = {
        {0.975, 2.5, 3.57465484200369188},   {0.975, 1.5, 6.01666310442792884},
        {0.995, 3, 5.84090930973335443},     {0.6, 2.5, 0.28145951274854752},
        {1 - 1e-10, 5, 156.825590113280782}, {0.025, 7, -2.36462425159278444},
        {0.95, 12, 1.78228755564931962},     {0.999, 1, 318.308838985550153},
        {0.9995, 2000, 3.29539813672977067},
    };
    for (const auto& row : others)
        expectRelative(studentQuantile(row.p, row.df), row.t, 1e-10,
                       "p " + std::to_string(row.p) + ", df " + std::to_string(row.df));
    EXPECT_EQ(studentQuantile(0.5, 4), 0.0);

    // Fewer degrees of freedom, wider intervals, smoothly through the change of method.
    double last = kInf;
    for (double df = 1; df <= 3000; df *= 1.07) {
        const double t = t95(df);
        EXPECT_LT(t, last) << df;
        last = t;
    }
}

TEST(Interval, NoQuantileOutsideTheDistribution) {
    for (const auto& [p, df] : std::vector<std::pair<double, double>>{{0, 5},
                                                                      {1, 5},
                                                                      {-0.1, 5},
                                                                      {1.5, 5},
                                                                      {kNaN, 5},
                                                                      {0.975, 0.5},
                                                                      {0.975, 0},
                                                                      {0.975, -3},
                                                                      {0.975, kNaN}})
        EXPECT_TRUE(std::isnan(studentQuantile(p, df))) << p << ", " << df;
}

TEST(Interval, HandWorkedIntervals) {
    // 100 with SE 10 on 4 degrees of freedom: t = 2.7764451051977934.
    Interval i = interval(100, 10, 4, IntervalScale::Linear);
    expectRelative(i.low, 72.235548948022066, 1e-12, "linear low");
    expectRelative(i.high, 127.76445105197794, 1e-12, "linear high");
    // On the log scale 100 exp(-+0.27764451051977934): narrower below, wider above.
    i = interval(100, 10, 4, IntervalScale::Log);
    expectRelative(i.low, 75.756608042430781, 1e-12, "log low");
    expectRelative(i.high, 132.00168616840745, 1e-12, "log high");
    EXPECT_NEAR(i.low * i.high, 100.0 * 100.0, 1e-9); // symmetric around the estimate in logs

    // Infinitely many degrees of freedom: the normal interval.
    i = interval(50, 5, kInf, IntervalScale::Linear);
    expectRelative(i.low, 50 - 5 * 1.9599639845400536, 1e-14, "normal low");
    // Another level: the 90% interval on 12 degrees of freedom.
    i = interval(10, 2, 12, IntervalScale::Linear, 0.90);
    expectRelative(i.high, 10 + 2 * 1.78228755564931962, 1e-12, "90% high");

    // A positive figure with an SE larger than itself: the linear interval reaches below zero,
    // the log one stays above it.
    EXPECT_LT(interval(2, 3, 10, IntervalScale::Linear).low, 0);
    i = interval(2, 3, 10, IntervalScale::Log);
    EXPECT_GT(i.low, 0);
    EXPECT_GT(i.high, 2 + 3 * t95(10));
}

// Shares on the logit scale: logit(p) +- t s / (p (1 - p)) and back, worked out with R's qt,
// qlogis and plogis. The ends stay inside 0 and the whole however large the SE.
TEST(Interval, SharesOnTheLogitScale) {
    const struct {
        const char* what;
        double share, se, df, whole;
        double low, high; // NaN: no interval
    } cases[] = {
        {"a large percentage, one degree of freedom", 88.3, 5.1, 1, 100, 1.4045180030437947,
         99.974995855097831},
        {"a small percentage, a large SE", 12.6, 9.0, 1, 100, 0.0004456785893769083,
         99.978560613115846},
        {"a half: symmetric", 0.5, 0.1, 12, 1, 0.29493705291147004, 0.7050629470885299},
        {"tiny", 1e-6, 1e-6, 10, 1, 1.0772859889649424e-07, 9.2825175485654396e-06},
        {"tinier still", 1e-12, 5e-13, 30, 1, 3.6018545472944363e-13, 2.7763475367155522e-12},
        {"near 1", 0.999999, 2e-7, 5, 1, 0.99999832783999121, 0.9999994019712678},
        {"near 100%, the normal quantile", 99.99, 0.02, kInf, 100, 99.498313407784082,
         99.999801633090897},
        {"an SE near the share", 40, 30, 3, 100, 1.2327446868952394, 97.268416271093443},
        {"no spread", 25, 0, 4, 100, 25, 25},
        {"exactly 0", 0, 0, 10, 100, kNaN, kNaN},
        {"exactly 0 with an SE", 0, 1, 10, 1, kNaN, kNaN},
        {"exactly the whole", 100, 3, 10, 100, kNaN, kNaN},
        {"above the whole", 1.2, 0.1, 10, 1, kNaN, kNaN},
        {"below 0", -0.1, 0.1, 10, 1, kNaN, kNaN},
        {"no degrees of freedom", 0.4, 0.1, 0, 1, kNaN, kNaN},
        {"missing SE", 0.4, kNaN, 10, 1, kNaN, kNaN},
        {"missing share", kNaN, 0.1, 10, 1, kNaN, kNaN},
        {"no whole", 0.4, 0.1, 10, 0, kNaN, kNaN},
        {"infinite SE: the whole range", 0.4, kInf, 10, 1, 0, 1},
    };
    for (const auto& c : cases) {
        const Interval i = shareInterval(c.share, c.se, c.df, c.whole);
        for (const auto& [got, want] : {std::pair{i.low, c.low}, std::pair{i.high, c.high}}) {
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got)) << c.what << ": " << got;
            else
                EXPECT_LE(std::abs(got - want), 1e-12 * std::abs(want))
                    << c.what << ": got " << got << ", want " << want;
        }
        if (!std::isnan(c.low)) {
            EXPECT_GE(i.low, 0) << c.what;
            EXPECT_LE(i.high, c.whole) << c.what;
            EXPECT_LE(i.low, c.share) << c.what;
            EXPECT_GE(i.high, c.share) << c.what;
        }
    }
    // Near 1 the distance to the whole keeps its digits.
    const Interval near = shareInterval(0.999999, 2e-7, 5);
    expectRelative(1 - near.high, 5.9802873208011129e-07, 1e-9, "near 1, the whole less high");
    // The log scale would take the same percentage beyond 100.
    EXPECT_GT(interval(88.3, 5.1, 1, IntervalScale::Log).high, 100);
    // The 90% interval is narrower.
    const Interval ninety = shareInterval(0.5, 0.1, 12, 1, 0.90);
    EXPECT_GT(ninety.low, 0.29493705291147004);
    EXPECT_LT(ninety.high, 0.7050629470885299);
}

TEST(Interval, EdgesAndMissingNumbers) {
    const struct {
        const char* what;
        double estimate, se, df;
        IntervalScale scale;
        double low, high; // NaN: no interval
    } cases[] = {
        {"no spread", 7, 0, 3, IntervalScale::Log, 7, 7},
        {"no spread, no degrees of freedom: no interval", 7, 0, 0, IntervalScale::Linear, kNaN,
         kNaN},
        {"no degrees of freedom", 7, 2, 0, IntervalScale::Log, kNaN, kNaN},
        {"zero estimate on the log scale", 0, 0, 5, IntervalScale::Log, 0, 0},
        {"zero estimate with an SE: the linear end raised to 0", 0, 2, kInf, IntervalScale::Log, 0,
         2 * 1.9599639845400536},
        {"negative estimate on the log scale", -1, 2, kInf, IntervalScale::Log, 0,
         -1 + 2 * 1.9599639845400536},
        {"missing estimate", kNaN, 1, 5, IntervalScale::Linear, kNaN, kNaN},
        {"missing SE", 3, kNaN, 5, IntervalScale::Log, kNaN, kNaN},
        {"negative SE", 3, -1, 5, IntervalScale::Linear, kNaN, kNaN},
        {"missing degrees of freedom", 3, 1, kNaN, IntervalScale::Linear, kNaN, kNaN},
        {"degrees of freedom below 1", 3, 1, 0.5, IntervalScale::Log, kNaN, kNaN},
        {"infinite SE on the log scale", 3, kInf, 5, IntervalScale::Log, 0, kInf},
    };
    for (const auto& c : cases) {
        const Interval i = interval(c.estimate, c.se, c.df, c.scale);
        for (const auto& [got, want] : {std::pair{i.low, c.low}, std::pair{i.high, c.high}}) {
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got)) << c.what << ": " << got;
            else if (std::isinf(want))
                EXPECT_EQ(got, want) << c.what;
            else
                EXPECT_NEAR(got, want, 1e-12 * std::max(1.0, std::abs(want))) << c.what;
        }
    }
    EXPECT_TRUE(std::isnan(interval(3, 1, 5, IntervalScale::Linear, 1.0).low));
    EXPECT_TRUE(std::isnan(interval(3, 1, 5, IntervalScale::Linear, 0.0).high));
}

// ---------------------------------------------------------------------------------------------
// A small design worked through R's survey package:
//   des <- svydesign(ids = ~psu, strata = ~stratum, weights = ~w, data = d, nest = TRUE)
// with degf(), svytotal(), svyratio() and confint(..., df = degf(...)), over the whole sample
// and over domains by subset(). Unit numbers repeat across strata (nest = TRUE).
//   stratum psu  w     y     x   dom
namespace {

struct Record {
    std::int64_t stratum, psu;
    double w, y, x;
    bool dom;
};

const Record kDesign[] = {
    {1, 1, 10, 12.5, 100, true}, {1, 1, 10, 3.0, 80, false}, {1, 1, 12, 8.2, 95, true},
    {1, 2, 8, 20.1, 150, true},  {1, 2, 8, 0.0, 60, false},  {1, 3, 15, 5.5, 70, false},
    {1, 3, 15, 7.7, 90, false},  {2, 1, 20, 1.2, 40, false}, {2, 1, 20, 2.8, 45, false},
    {2, 2, 25, 4.4, 55, false},  {2, 2, 25, 3.3, 50, false}, {3, 1, 5, 40.0, 300, false},
    {3, 1, 5, 35.5, 280, false}, {3, 2, 6, 28.0, 260, true}, {3, 3, 4, 50.2, 320, true},
    {3, 3, 4, 44.1, 310, false}, {3, 4, 7, 31.9, 270, true}, {3, 4, 7, 0.5, 30, true},
};

template <class Keep> std::vector<std::pair<std::int64_t, std::int64_t>> unitsOf(Keep keep) {
    std::vector<std::pair<std::int64_t, std::int64_t>> u;
    for (const Record& r : kDesign)
        if (keep(r))
            u.emplace_back(r.stratum, r.psu);
    return u;
}

} // namespace

TEST(Interval, DesignDegreesOfFreedomAsTheSurveyPackageCountsThem) {
    // The whole sample: 9 units in 3 strata.
    EXPECT_EQ(designDf(unitsOf([](const Record&) { return true; })), 6);
    // The domain: 5 units of strata 1 and 3 hold its records.
    EXPECT_EQ(designDf(unitsOf([](const Record& r) { return r.dom; })), 3);
    // Two units of one stratum.
    EXPECT_EQ(designDf(unitsOf(
                  [](const Record& r) { return r.stratum == 3 && (r.psu == 2 || r.psu == 4); })),
              1);
    // One unit: 0, as the package says, and no interval.
    EXPECT_EQ(designDf(unitsOf([](const Record& r) { return r.stratum == 2 && r.psu == 1; })), 0);
    // One unit in each of two strata: 0 as well.
    EXPECT_EQ(designDf(unitsOf([](const Record& r) { return r.psu == 1 && r.stratum < 3; })), 0);
    EXPECT_EQ(designDf({}), 0);
    EXPECT_EQ(designDf(9, 3), 6);
    EXPECT_EQ(designDf(4, 4), 0);
}

TEST(Interval, TIntervalsAsTheSurveyPackageGivesThem) {
    const struct {
        const char* what;
        double estimate, se, df, low, high;
    } rows[] = {
        {"total of y", 2034.2, 254.2659106788272, 6, 1412.0337298178097, 2656.3662701821904},
        {"domain total of y", 979.800000000000068, 285.608473263662063, 3, 70.866369504338081,
         1888.733630495662055},
        {"domain ratio y / x", 0.1183333333333333459, 0.0093581968212046469, 3,
         0.0885513744355728716, 0.1481152922310938203},
        {"total of y in two units of one stratum", 394.8, 232.93913368088241, 1,
         -2564.97232361645820, 3354.57232361645856},
    };
    for (const auto& r : rows) {
        const Interval i = interval(r.estimate, r.se, r.df, IntervalScale::Linear);
        expectRelative(i.low, r.low, 1e-12, std::string(r.what) + ", low");
        expectRelative(i.high, r.high, 1e-12, std::string(r.what) + ", high");
    }
    // The last one is a total of positive values whose linear interval reaches below zero; on
    // the log scale it runs from 394.8 exp(-12.706 x 0.59) to 394.8 exp(+12.706 x 0.59).
    const Interval log = interval(394.8, 232.93913368088241, 1, IntervalScale::Log);
    expectRelative(log.low, 0.2190377747768774, 1e-11, "log low");
    expectRelative(log.high, 711598.901873313, 1e-11, "log high");
}
