#pragma once
// The number formats of the screen and of stored and exported texts, and the reading back of a
// shown text as a number.

#include <QString>
#include <optional>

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

/// The plain text of a stored number without a format (no grouping, as many decimals as the
/// number has, up to 15 significant digits).
QString plainNumber(double v);

} // namespace kesta
