#include "criteria/zonemap.h"

#include <span>
#include <stdexcept>

namespace kesta {
namespace {

// The dialog's boxes of one kind and the main window's group they mirror.
struct Mirror {
    std::span<int> boxes;
    G group;
};

Mirror mirror(ZoneMapState& m, int which) {
    if (which == 0)
        return {m.check2, G::theRegion};
    if (which == 1)
        return {m.Check1, G::zone};
    throw std::out_of_range("Invalid map box kind");
}

} // namespace

void openZoneMap(Context& ctx) {
    ZoneMapState& m = ctx.st.zonemap;
    m.open = true;
    ++m.generation;
    for (int which : {0, 1}) {
        const Mirror mi = mirror(m, which);
        for (int i = 0; i < int(mi.boxes.size()); ++i)
            mi.boxes[i] = ctx.st.boxes.state(mi.group, i);
    }
    ctx.st.windowsUpdated();
}

void zoneMapToggled(Context& ctx, int which, int index, bool on) {
    mirror(ctx.st.zonemap, which).boxes[index] = on ? 1 : 0;
}

void zoneMapReleased(Context& ctx, int which, int index) {
    const Mirror mi = mirror(ctx.st.zonemap, which);
    std::span<int> b = mi.boxes;
    const int last = int(b.size()) - 1;
    if (index < 0 || index > last)
        throw std::out_of_range("Control array element doesn't exist");
    if (index == 0) {
        for (int i = 1; i <= last; ++i)
            b[i] = 0;
    } else if (b[0] == 1) {
        b[0] = 0;
    }
    bool any = false;
    for (int i = 1; i <= last; ++i)
        any = any || b[i] != 0;
    if (!any)
        b[0] = 1;
    // Set by the program: the main window's own rules and tab marker stay as they are.
    for (int i = 0; i <= last; ++i)
        ctx.st.boxes.set(mi.group, i, b[i]);
    ctx.st.windowsUpdated();
}

void closeZoneMap(Context& ctx) {
    ctx.st.zonemap.open = false;
    ctx.st.windowsUpdated();
}

} // namespace kesta
