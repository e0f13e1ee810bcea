/*
 * Decides from the RSE and the number of surveyed buildings whether a figure is withheld, and
 * words the reason.
 */
#include "results/withhold.h"

#include "core/smallsets.h"

namespace kesta {

QString withholdCaption() {
    return QStringLiteral("Withhold unreliable figures");
}

QString withheldMark() {
    return QStringLiteral("Q");
}

// Both limits are strict: an RSE of exactly 50 still shows. A NaN compares false, so then the
// building count alone decides.
bool withheld(double rse, double surveyed) {
    return rse > kWithheldRse || surveyed < kFewSurveyed;
}

bool withheld(const Figure& f) {
    return withheld(f.rse, f.n);
}

QString withheldReason(double rse, double surveyed) {
    if (!withheld(rse, surveyed))
        return {};
    const QString why = rse > kWithheldRse
                            ? QStringLiteral("RSE over %1%").arg(kWithheldRse)
                            : QStringLiteral("fewer than %1 surveyed buildings").arg(kFewSurveyed);
    return QStringLiteral("Withheld (") + withheldMark() + QStringLiteral("): ") + why;
}

} // namespace kesta
