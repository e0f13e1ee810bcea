/*
 * Builds JSON text piece by piece: a value is encoded to a string as soon as it is made, and
 * arrays and objects only join strings that are already encoded. No tree is kept, so a finished
 * value can be nested in another without being escaped again.
 */
#include "script/json.h"

#include <charconv>
#include <cmath>

namespace kesta::script {

// Works on UTF-16 code units, so both halves of a surrogate pair pass through unchanged.
QString quoted(const QString& s) {
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

Json Json::text(const QString& s) {
    return Json(quoted(s));
}

Json Json::number(double v) {
    if (!std::isfinite(v))
        return null();
    // Whole numbers that a double holds exactly print as integers (a count of 1000000, not
    // 1e+06; -0 as 0); the others as the shortest text that reads back as the same double.
    constexpr double kExact = 9007199254740992.0; // 2^53
    // The range test comes first because casting a double that does not fit a long long is
    // undefined. 3.0 prints as 3, while 2.5 and 2^53 go on to to_chars.
    if (std::abs(v) < kExact && v == std::trunc(v))
        return integer(static_cast<long long>(v));
    char buf[64];
    // to_chars ignores the locale, so the decimal point is always a dot; it writes no terminating
    // zero, hence the length taken from r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return Json(QString::fromLatin1(buf, static_cast<int>(r.ptr - buf)));
}

Json Json::integer(long long v) {
    return Json(QString::number(v));
}
Json Json::boolean(bool b) {
    return Json(b ? QStringLiteral("true") : QStringLiteral("false"));
}
Json Json::null() {
    return Json(QStringLiteral("null"));
}

Json Json::array(const std::vector<Json>& items) {
    QStringList parts;
    for (const Json& j : items)
        parts << j.encoded();
    return Json(QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']'));
}

Json Json::texts(const QStringList& items) {
    std::vector<Json> v;
    for (const QString& s : items)
        v.push_back(text(s));
    return array(v);
}

JsonObject& JsonObject::add(const QString& key, const Json& value) {
    // Keys are not compared with earlier ones: the same key added twice comes out twice.
    m_members << quoted(key) + QLatin1Char(':') + value.encoded();
    return *this;
}

JsonObject::operator Json() const {
    return Json(encoded());
}

} // namespace kesta::script
