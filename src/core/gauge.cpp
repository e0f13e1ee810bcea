/*
 * Updates the gauge's state and announces each change through gaugeRedrawn(), treating "start" and
 * "end" as commands, not captions.
 */
#include "core/gauge.h"

namespace kesta {

void showgage(Context& ctx, const QString& message, int percent) {
    Gauge& g = ctx.st.gauge;
    if (message == QLatin1String("start")) {
        g.open = true;
        ctx.st.gaugeRedrawn();
        return;
    }
    if (message == QLatin1String("end")) {
        g.caption = QStringLiteral("Finishing setup...");
        g.barWidth = 3800;
        ++g.redraws;
        ctx.st.gaugeRedrawn();
        // Closed only after the full bar has been announced, so listeners see the final step
        // first.
        g.open = false;
        // A fresh gauge starts again from its design values.
        g.caption = QStringLiteral("Form2");
        g.barWidth = 200;
        ctx.st.gaugeRedrawn();
        return;
    }
    if (message.size() > 2)
        g.caption = message;
    // 10 percent gives 400; 95 gives 3800, the width "end" also uses.
    g.barWidth = percent * 40;
    ++g.redraws;
    g.open = true;
    ctx.st.gaugeRedrawn();
}

} // namespace kesta
