/*
 * Turns doubles into display text and display text back into doubles. Formatting rounds once, on a
 * string of decimal digits, then adds sign, grouping and decimals to the pieces. Reading checks
 * the text character by character and hands strtod a copy without commas. A missing or non-finite
 * number becomes empty text, and no state is kept between calls.
 */
#include "core/numfmt.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace kesta {
namespace {

// Rounds |v| to `decimals` places, halves away from zero, working on the 15 significant
// digits that a double holds reliably (so 2.675 rounds up, as a person reading it expects).
// Returns the digits of the integer part and of the decimals.
void roundDecimal(double v, int decimals, std::string& intPart, std::string& fracPart) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    // buf: d.dddddddddddddde[+-]xx
    std::string mant;
    mant += buf[0];
    // Index 1 holds the decimal point, so the mantissa digits go on from index 2 up to the 'e'.
    int k = 2;
    while (buf[k] != 'e')
        mant += buf[k++];
    const int exp = std::atoi(buf + k + 1);
    // Value = 0.mant x 10^(exp+1); position of the decimal point within mant:
    int point = exp + 1;
    std::string digits = mant;
    // Below 0.1 the point lies left of the first digit: 0.004 has exponent -3, so point is -2 and
    // two zeros go in front, giving "004..." with point 0.
    if (point < 0) {
        digits.insert(0, static_cast<size_t>(-point), '0');
        point = 0;
    }
    // Guarantees that digits[keep], the digit that decides the rounding, exists even for large
    // values: 1e20 has point 21 but only 15 digits.
    if (static_cast<int>(digits.size()) < point + decimals + 1)
        digits.append(static_cast<size_t>(point + decimals + 1 - static_cast<int>(digits.size())),
                      '0');
    const int keep = point + decimals;
    const bool up = digits[keep] >= '5';
    digits.resize(keep);
    // The carry runs left through nines: 9.99 to one decimal keeps "99", which turns into "00".
    if (up) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
        }
        // The carry left the front, so a new leading 1 moves the point: "00" becomes "100" with
        // point 2, read as 10.0. With nothing kept, as for 0.5 to no decimals, this also yields
        // the 1.
        if (i < 0) {
            digits.insert(0, 1, '1');
            ++point;
        }
    }
    intPart = digits.substr(0, point);
    fracPart = digits.substr(point);
    size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? std::string() : intPart.substr(nz);
}

// Narrower than QChar::isDigit, which accepts digits of other scripts; the casts to char in
// readNumber rely on this.
bool ascii(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

QString format(double v, Fmt f) {
    if (!std::isfinite(v))
        return QString();
    const int decimals = f == Fmt::One ? 1 : f == Fmt::Two ? 2 : 0;
    std::string ip, fp;
    roundDecimal(v, decimals, ip, fp);
    // Judged after rounding, so -0.004 with two decimals shows ".00" without a minus sign.
    const bool zero = ip.empty() && fp.find_first_not_of('0') == std::string::npos;
    if (zero && (f == Fmt::Whole || f == Fmt::Plain))
        return QString();
    std::string out;
    if (v < 0 && !zero)
        out += '-';
    if (f == Fmt::Plain) {
        out += ip;
    } else {
        const int n = static_cast<int>(ip.size());
        for (int i = 0; i < n; ++i) {
            // A comma goes where the digits left are a multiple of three: with seven digits,
            // before indexes 1 and 4, as in "1,234,567".
            if (i > 0 && (n - i) % 3 == 0)
                out += ',';
            out += ip[i];
        }
    }
    if (decimals) {
        out += '.';
        out += fp;
    }
    return QString::fromLatin1(out.c_str());
}

std::optional<double> readNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    std::string s;
    int i = 0;
    const int n = t.size();
    if (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))
        s += static_cast<char>(t[i++].unicode());
    bool digits = false;
    for (; i < n && (ascii(t[i]) || t[i] == QLatin1Char(',')); ++i) {
        if (t[i] == QLatin1Char(','))
            continue;
        s += static_cast<char>(t[i].unicode());
        digits = true;
    }
    if (i < n && t[i] == QLatin1Char('.')) {
        s += '.';
        ++i;
        for (; i < n && ascii(t[i]); ++i) {
            s += static_cast<char>(t[i].unicode());
            digits = true;
        }
    }
    // Refuses a lone sign, comma or point, while ".5" and "5." pass.
    if (!digits)
        return std::nullopt;
    // plainNumber can write an exponent, as in "1e+20", so it must be readable here; an "e"
    // without digits after it makes the whole text invalid.
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        std::string e = "e";
        int j = i + 1;
        if (j < n && (t[j] == QLatin1Char('-') || t[j] == QLatin1Char('+')))
            e += static_cast<char>(t[j++].unicode());
        bool ed = false;
        for (; j < n && ascii(t[j]); ++j) {
            e += static_cast<char>(t[j].unicode());
            ed = true;
        }
        if (!ed)
            return std::nullopt;
        s += e;
        i = j;
    }
    if (i != n)
        return std::nullopt;
    // A well-formed text can still overflow: "1e999" becomes infinite and is refused.
    const double d = std::strtod(s.c_str(), nullptr);
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

QString countText(qint64 n) {
    // Fmt::Whole would show zero as empty text.
    if (n == 0)
        return QStringLiteral("0");
    return format(static_cast<double>(n), Fmt::Whole);
}

QString sheetFormat(Fmt f) {
    switch (f) {
    case Fmt::Whole:
        return QStringLiteral("#,###");
    case Fmt::One:
        return QStringLiteral("#,###.0");
    case Fmt::Two:
        return QStringLiteral("#,###.00");
    case Fmt::Plain:
        break;
    }
    return QStringLiteral("#");
}

QString plainNumber(double v) {
    return QString::number(v, 'g', 15);
}

MaybeNumber quotient(MaybeNumber a, MaybeNumber b) {
    if (!a || !b || *b == 0.0)
        return std::nullopt;
    const double q = *a / *b;
    // Dividing by a tiny number can overflow, as 1e300 / 1e-300 does; that counts as missing too.
    return std::isfinite(q) ? MaybeNumber(q) : std::nullopt;
}

MaybeNumber times(MaybeNumber a, double k) {
    return a ? MaybeNumber(*a * k) : std::nullopt;
}

QString format(MaybeNumber v, Fmt f) {
    return v ? format(*v, f) : QString();
}

} // namespace kesta
