/*
 * Switches the chart that belongs to the selected chart type between two fixed sizes, hiding it
 * while its size and position change.
 */
#include "graphs/zoom.h"

namespace kesta {

namespace {
struct Size {
    int width, height, left, thick;
};
constexpr Size kNormal{5895, 4080, 5865, 0};
constexpr Size kEnlarged{12000, 6800, 1, 1};
} // namespace

void toggleZoom(Context& ctx) {
    const int type = ctx.st.combo(0).selected;
    ChartModel& g = ctx.st.chart(type == 0                ? ChartId::Graph1
                                 : type >= 1 && type <= 4 ? ChartId::Graph2
                                                          : ChartId::timegraph);
    g.setVisible(false);
    // The width alone tells the state: 5895 leads to the enlarged size, another width back to
    // normal.
    const Size& s = g.width() == kNormal.width ? kEnlarged : kNormal;
    g.setWidth(s.width);
    g.setHeight(s.height);
    g.setLeft(s.left);
    g.setThickLines(s.thick);
    g.setVisible(true);
}

} // namespace kesta
