// Reading shown numbers back must take any text, and what the formats write reads back.
#include "core/numfmt.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), size);
    (void)kesta::readNumber(text);
    // Input too short to fill a double only goes through the text reading above.
    if (size >= sizeof(double)) {
        double v;
        std::memcpy(&v, data, sizeof v);
        if (std::isfinite(v) && std::fabs(v) < 1e15) {
            for (kesta::Fmt f : {kesta::Fmt::Whole, kesta::Fmt::One, kesta::Fmt::Two}) {
                const QString shown = kesta::format(v, f);
                const double back = kesta::shownValue(shown);
                const double step = f == kesta::Fmt::Whole ? 1.0
                                    : f == kesta::Fmt::One ? 0.1
                                                           : 0.01;
                // Rounding may move the value by half a step, and the relative term leaves room
                // for floating-point error in large numbers. With Fmt::One, 2.34 shown as 2.3 is
                // 0.04 off, within the 0.05 allowed.
                if (std::fabs(back - v) > step * 0.5 + std::fabs(v) * 1e-12)
                    std::abort();
            }
        }
    }
    return 0;
}
