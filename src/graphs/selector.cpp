#include "graphs/selector.h"

namespace kesta {
void fillMeasureList(Context&, const QString&) {}
void combo1Click(Context&) {}
void combo2Click(Context&) {}
void combo3Click(Context&) {}
void selectCombo(Context& ctx, int n, int index) {
    ctx.st.setComboSelected(n, index);
    if (n == 0)
        combo1Click(ctx);
    else if (n == 1)
        combo2Click(ctx);
    else
        combo3Click(ctx);
}
void redrawSelectedChart(Context&) {}
void constructionDateChoice(Context&) {}
} // namespace kesta
