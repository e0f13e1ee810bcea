/*
 * Makes values safe to join with tabs, replacing one character by one space, so "a\r\nb" becomes
 * "a", two spaces, "b".
 */
#include "core/fields.h"

#include <algorithm>

namespace kesta {
namespace {

bool breaksFields(QChar c) {
    return c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

QString asField(const QString& value) {
    if (std::none_of(value.begin(), value.end(), breaksFields))
        return value;
    QString out = value;
    std::replace_if(out.begin(), out.end(), breaksFields, QChar(u' '));
    return out;
}

QString joinFields(const QStringList& values) {
    QString out;
    // Empty values keep their place: two of them give a single tab.
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += u'\t';
        out += asField(values.at(i));
    }
    return out;
}

} // namespace kesta
