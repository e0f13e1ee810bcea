#include "core/names.h"

namespace kesta {

namespace {
/// Units of the character starting at `pos`: 2 for a whole surrogate pair, else 1.
qsizetype unitsAt(const QString& s, qsizetype pos) {
    return s.at(pos).isHighSurrogate() && pos + 1 < s.size() && s.at(pos + 1).isLowSurrogate() ? 2
                                                                                               : 1;
}
} // namespace

QString displayName(const QString& name) {
    if (name.size() <= kNameBudget)
        return name;
    // Only the beginning is walked: the cost does not grow with the name.
    qsizetype kept = 0;
    for (int chars = 0; chars < kNameBudget - 1 && kept < name.size(); ++chars)
        kept += unitsAt(name, kept);
    const qsizetype rest = name.size() - kept;
    if (rest == 0 || (rest <= 2 && unitsAt(name, kept) == rest))
        return name; // one character or none after the kept ones: the whole name fits
    return name.left(kept) + QChar(kNameEllipsis);
}

} // namespace kesta
