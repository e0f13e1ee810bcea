#pragma once
// The number formats of the screen and of stored and exported texts, and the reading back of a
// shown text as a number.

#include <QString>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace kesta {

enum class Fmt {
    Whole, // "#,##": grouped whole number; a value that rounds to zero is the empty text
    One,   // "#,##.0"
    Two,   // "#,##.00"
    Plain  // "##": whole number without grouping; zero is the empty text
};

/// Formats `v`; halves round away from zero, no zero before the point, negatives keep the sign.
QString format(double v, Fmt f);

/// Reads a shown text as a number: optional sign, digits grouped with "," allowed, optional
/// decimals. The empty text and anything else that is no number give nullopt.
std::optional<double> readNumber(const QString& text);

/// The shown value of a text as the program itself reads it back: the number, or 0 when
/// the text is empty or no number.
inline double shownValue(const QString& text) {
    return readNumber(text).value_or(0.0);
}

/// `v` truncated towards zero to the signed integer type I, or nullopt when it is no number or
/// lies outside I's range, where a plain cast is undefined. Values read from files go through
/// this before they become integers.
template <class I> std::optional<I> truncated(double v) {
    static_assert(std::is_signed_v<I> && std::is_integral_v<I>);
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min()); // -2^(bits-1)
    const double t = std::trunc(v);
    if (!(t >= lo && t < -lo))
        return std::nullopt;
    return static_cast<I>(t);
}

/// `v` as a 64-bit integer when it is a whole number within that range, else nullopt.
inline std::optional<qint64> wholeNumber(double v) {
    if (v != std::trunc(v))
        return std::nullopt;
    return truncated<qint64>(v);
}

/// A number that may be missing: a Null sum or stored value, or a quotient without a usable
/// divisor. A missing number shows as the empty text, so nothing of an earlier set stays behind.
using MaybeNumber = std::optional<double>;
/// a / b; missing when either is missing or b is 0.
MaybeNumber quotient(MaybeNumber a, MaybeNumber b);
/// a x k; missing when a is.
MaybeNumber times(MaybeNumber a, double k);
/// The formatted number, or the empty text when it is missing.
QString format(MaybeNumber v, Fmt f);

/// A count for people: grouped thousands, "0" for none ("6,751").
QString countText(qint64 n);

/// The spreadsheet number format that shows a number as `f` writes it ("#,###.00": grouped, no
/// zero before the point, and under "#,##" a value that rounds to zero shows nothing).
QString sheetFormat(Fmt f);

/// The plain text of a stored number without a format (no grouping, as many decimals as the
/// number has, up to 15 significant digits).
QString plainNumber(double v);

} // namespace kesta
