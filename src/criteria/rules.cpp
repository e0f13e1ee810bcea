/*
 * Works out what a click on one criteria box means for the rest of its group, so that the box for
 * no restriction and the narrower boxes exclude each other. The clicked box's new state must be
 * stored before a rule starts. Mouse and keyboard meet in applyRule(), which picks the rule for
 * the group and then has refreshmarker() star the front tab's caption if its groups narrow the
 * set.
 */
#include "criteria/rules.h"

#include "core/catalogue.h"
#include "criteria/definitions.h"

namespace kesta {
namespace {

bool anyTicked(const Criteria& b, G g, int from, int to) {
    for (int i = from; i <= to; ++i)
        if (b.state(g, i) == 1)
            return true;
    return false;
}

void untick(Criteria& b, G g, int from, int to) {
    for (int i = from; i <= to; ++i)
        b.set(g, i, 0);
}

// Box 0 stands for the whole group and comes back when nothing else is left: with only box 3
// ticked, unticking it ticks box 0, and unticking box 0 itself has no lasting effect.
void standardRule(Criteria& b, G g, int i) {
    const int n = groupDef(g).last;
    if (i != 0 && b.state(g, 0) == 1)
        b.set(g, 0, 0);
    if (i == 0)
        untick(b, g, 1, n);
    if (!anyTicked(b, g, 1, n))
        b.set(g, 0, 1);
}

// Boxes 15 and 16 each stand alone: with 3 and 7 ticked, ticking 15 clears both, and ticking 3
// after that clears 15.
void dsmRule(Criteria& b, int i) {
    if (i == 0) {
        untick(b, G::DSM, 1, 16);
    } else if (i == 15) {
        untick(b, G::DSM, 0, 14);
        b.set(G::DSM, 16, 0);
    } else if (i == 16) {
        untick(b, G::DSM, 0, 15);
    } else {
        if (b.state(G::DSM, 0) == 1)
            b.set(G::DSM, 0, 0);
        b.set(G::DSM, 15, 0);
        b.set(G::DSM, 16, 0);
    }
    if (!anyTicked(b, G::DSM, 1, 16))
        b.set(G::DSM, 0, 1);
}

void fuelsRule(Criteria& b) {
    if (b.state(G::Fuels, 0) == 1) {
        for (G f : {G::Electricity, G::Gas, G::Oil})
            untick(b, f, 0, 4);
    } else {
        // A click that unticks the box is undone; it goes off through fuelUseRule() when a fuel is
        // ticked.
        b.set(G::Fuels, 0, 1);
    }
}

void fuelUseRule(Criteria& b, G g, int i) {
    if (i != 0 && b.state(g, 0) == 1)
        b.set(g, 0, 0);
    if (i == 0)
        untick(b, g, 1, 4);
    // Unlike a standard group, a fuel may end with no box ticked. The sum covers all 15 fuel
    // boxes: unticking the last one gives 0 and ticks `Fuels`.
    int sum = 0;
    for (G f : {G::Electricity, G::Gas, G::Oil})
        for (int k = 0; k <= 4; ++k)
            sum += b.state(f, k);
    b.set(G::Fuels, 0, sum == 0 ? 1 : 0);
}

void applyRule(Context& ctx, G g, int i) {
    Criteria& b = ctx.st.boxes;
    switch (g) {
    case G::DSM:
        dsmRule(b, i);
        break;
    case G::Fuels:
        fuelsRule(b);
        break;
    case G::Electricity:
    case G::Gas:
    case G::Oil:
        fuelUseRule(b, g, i);
        break;
    case G::lighting:
        untick(b, G::bulbs, 1, 25);
        b.set(G::lighting, 0, 1);
        break;
    case G::bulbs:
        // The box for no restriction is in `lighting`, not in `bulbs`, so standardRule() cannot
        // serve: clear it first, then tick it again if no band is left.
        b.set(G::lighting, 0, 0);
        if (!anyTicked(b, G::bulbs, 1, 25))
            b.set(G::lighting, 0, 1);
        break;
    default:
        standardRule(b, g, i);
        break;
    }
    refreshmarker(ctx.st, ctx.st.tab1Front());
}

} // namespace

void boxReleased(Context& ctx, G g, int index, Qt::MouseButton button, Qt::KeyboardModifiers) {
    // The right button over an activity box shows its definition instead of a rule.
    if (g == G::PBA && button == Qt::RightButton)
        return showDefinition(ctx, index);
    applyRule(ctx, g, index);
}

void boxPressed(Context& ctx, G g, int index, Qt::MouseButton button, Qt::KeyboardModifiers) {
    if (g != G::zone || button != Qt::RightButton)
        return;
    const QString item = caption(G::zone, index) + QStringLiteral(" - ") + zoneDefinition(index);
    ctx.user.popup(QStringLiteral("popupmsg1"), {item}, [](int) {});
}

void boxToggledByKey(Context& ctx, G g, int index) {
    applyRule(ctx, g, index);
}

void refreshmarker(MainState& st, int tab) {
    if (tab < 0 || tab >= kCriteriaTabs)
        return;
    const Criteria& b = st.boxes;
    auto on = [&](G g) { return b.state(g, 0) == 1; };
    bool unrestricted = false;
    switch (tab) {
    case 0:
        unrestricted = on(G::PBA) && on(G::owner);
        break;
    case 1:
        unrestricted = on(G::thesize) && on(G::Theyr);
        break;
    case 2:
        unrestricted = on(G::theRegion) && on(G::zone);
        break;
    case 3:
        unrestricted = on(G::HeatEquip) && on(G::ac);
        break;
    case 4:
        unrestricted = on(G::Fuels);
        break;
    case 5:
        unrestricted = on(G::Material) && on(G::roof);
        break;
    case 6:
        unrestricted = on(G::lighting) && on(G::special);
        break;
    case 7:
        unrestricted = on(G::DSM);
        break;
    }
    // Built from the plain caption each time, so stars do not pile up.
    st.setTabCaption(tab, unrestricted ? tabCaption(tab) : tabCaption(tab) + QLatin1Char('*'));
}

} // namespace kesta
