/*
 * Checks number formatting and number reading, each against a table of its own and then against
 * each other. The format rows serve twice: first for the exact text in three formats, then as
 * input whose text must read back and format to the same text again. The last checks show that an
 * empty text, which is no number to readNumber, counts as 0 to shownValue.
 */
#include "core/numfmt.h"

#include <gtest/gtest.h>
#include <limits>

using namespace kesta;

namespace {

struct FormatCase {
    double value;
    const char* whole; // "#,##"
    const char* one;   // "#,##.0"
    const char* two;   // "#,##.00"
};

// Each column rounds the value itself, not another column's text: 0.49 gives .49 and .5, yet an
// empty whole, where rounding .5 again would give 1.
const FormatCase kFormats[] = {
    {0, "", ".0", ".00"},
    {0.004, "", ".0", ".00"},
    {0.005, "", ".0", ".01"}, // halves round away from zero
    {0.05, "", ".1", ".05"},
    {0.5, "1", ".5", ".50"},
    {0.49, "", ".5", ".49"},
    {1.5, "2", "1.5", "1.50"},
    {2.5, "3", "2.5", "2.50"},
    {2.675, "3", "2.7", "2.68"}, // the decimal half, not its binary neighbour
    {98.765, "99", "98.8", "98.77"},
    {0.25, "", ".3", ".25"},
    {999.995, "1,000", "1,000.0", "1,000.00"},
    {1234.5, "1,235", "1,234.5", "1,234.50"},
    {12345.678, "12,346", "12,345.7", "12,345.68"},
    {123456, "123,456", "123,456.0", "123,456.00"},
    {1234567.891, "1,234,568", "1,234,567.9", "1,234,567.89"},
    {9876543210.5, "9,876,543,211", "9,876,543,210.5", "9,876,543,210.50"},
    {-0.5, "-1", "-.5", "-.50"},
    {-0.004, "", ".0", ".00"}, // rounds to zero: no sign before it
    {-2.5, "-3", "-2.5", "-2.50"},
    {-1234.567, "-1,235", "-1,234.6", "-1,234.57"},
};

TEST(Format, Table) {
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(format(c.value, Fmt::Whole).toStdString(), c.whole);
        EXPECT_EQ(format(c.value, Fmt::One).toStdString(), c.one);
        EXPECT_EQ(format(c.value, Fmt::Two).toStdString(), c.two);
    }
}

TEST(Format, NotANumberIsEmpty) {
    EXPECT_EQ(format(std::numeric_limits<double>::infinity(), Fmt::Two), QString());
    EXPECT_EQ(format(std::numeric_limits<double>::quiet_NaN(), Fmt::One), QString());
}

// Fmt::Whole is left out because it shows zero as an empty text, which readNumber refuses.
TEST(Format, EveryShownTextReadsBackAsItsValue) {
    for (const FormatCase& c : kFormats)
        for (Fmt f : {Fmt::One, Fmt::Two}) {
            const QString t = format(c.value, f);
            const auto back = readNumber(t);
            ASSERT_TRUE(back) << t.toStdString();
            // Texts are compared, not values, since rounding loses digits: 2.675 shows as 2.68 and
            // reads back as 2.68.
            EXPECT_EQ(format(*back, f), t);
        }
}

struct ReadCase {
    const char* text;
    std::optional<double> value;
};

const ReadCase kReads[] = {
    {"", std::nullopt},
    {"   ", std::nullopt},
    {".50", 0.5},
    {"-.50", -0.5},
    {"1,234.57", 1234.57},
    {"12,125.11", 12125.11},
    {"1,234,567", 1234567},
    {" 42 ", 42},
    {"+3", 3},
    {"7.", 7},
    {"1e3", 1000},
    {"-", std::nullopt},
    {",", std::nullopt},
    {".", std::nullopt},
    {"1.2.3", std::nullopt},
    {"1.5,0", std::nullopt},
    {"12a", std::nullopt},
    {"Untitled", std::nullopt},
    {"1e", std::nullopt},
    {"\xd9\xa3", std::nullopt}, // a digit of another script is no number here
};

TEST(ReadNumber, Table) {
    for (const ReadCase& c : kReads) {
        SCOPED_TRACE(c.text);
        const auto v = readNumber(QString::fromUtf8(c.text));
        // A mismatch ends the test here, so below this a filled v means c.value is filled too and
        // both can be dereferenced.
        ASSERT_EQ(v.has_value(), c.value.has_value());
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value);
        }
    }
    EXPECT_EQ(shownValue(QString()), 0.0);
    EXPECT_EQ(shownValue(QStringLiteral("2,000.50")), 2000.5);
}

} // namespace
