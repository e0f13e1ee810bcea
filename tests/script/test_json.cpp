// The dumps' JSON numbers: whole numbers as integers, others in their shortest exact form.
// The driver's sources belong to its executable alone, so the one under test is compiled here.
#include "script/json.cpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace kesta::script;

namespace {

struct NumberCase {
    double value;
    const char* text;
};

const NumberCase kNumbers[] = {
    {0.0, "0"},
    {-0.0, "0"},
    {1.0, "1"},
    {-3.0, "-3"},
    {100000.0, "100000"},
    {1000000.0, "1000000"},
    {-2500000.0, "-2500000"},
    {1e15, "1000000000000000"},
    {9007199254740991.0, "9007199254740991"}, // 2^53 - 1, the largest below 2^53
    {-9007199254740991.0, "-9007199254740991"},
    // From 2^53 on a double need not be the integer it seems: the shortest form stays.
    {9007199254740992.0, "9007199254740992"},
    {1e16, "1e+16"},
    {-1e20, "-1e+20"},
    {0.5, "0.5"},
    {-0.25, "-0.25"},
    {0.1, "0.1"},
    {1e-4, "1e-04"},
    {1234567.5, "1234567.5"},
    {2.5e-300, "2.5e-300"},
    {std::numeric_limits<double>::quiet_NaN(), "null"},
    {std::numeric_limits<double>::infinity(), "null"},
    {-std::numeric_limits<double>::infinity(), "null"},
};

TEST(JsonNumber, WholeNumbersBelowTwoToTheFiftyThirdAreIntegers) {
    for (const NumberCase& c : kNumbers)
        EXPECT_EQ(Json::number(c.value).encoded().toStdString(), c.text) << c.value;
}

TEST(JsonNumber, EveryFiniteNumberReadsBackAsItself) {
    for (const NumberCase& c : kNumbers) {
        if (!std::isfinite(c.value))
            continue;
        const double back = std::stod(Json::number(c.value).encoded().toStdString());
        EXPECT_EQ(back, c.value) << c.text;
    }
}

} // namespace
