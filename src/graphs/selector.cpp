/*
 * Turns a selection in one of the three lists into a chart. The handlers read the selection from
 * the state, so `selectCombo` stores the index before it runs one. For most graph types, choosing
 * the type refills the measure list and selects its first entry, and that nested selection draws
 * the chart through `dispatch`. After a new set is shown, the same dispatch runs without a refill,
 * which keeps the chosen measure.
 */
#include "graphs/selector.h"

#include "graphs/comparison.h"
#include "graphs/distribution.h"
#include "graphs/timegraph.h"

namespace kesta {

namespace {

// The order is a contract: the construction-date charts use the position as the measure number,
// where 4 switches to the cost sums. A new entry needs its place in `fuelSums`, `pointValue` and
// `kUnits` too.
const QStringList& energyEntries() {
    static const QStringList e = {QStringLiteral("KBtus Per SqFt"), QStringLiteral("Mbtus Per Bld"),
                                  QStringLiteral("MBtus Per Worker"),
                                  QStringLiteral("TBtus Total Energy"),
                                  QStringLiteral("Energy Cost Per SqFt")};
    return e;
}

// These are matched by text, not by position, against the measure table of the distribution
// charts, so a changed spelling here must be changed there.
const QStringList& distributionEntries() {
    static const QStringList e = {
        QStringLiteral("Total Sq. Ft."),         QStringLiteral("Number of Buildings"),
        QStringLiteral("Average Building Size"), QStringLiteral("KBtus Per SqFt"),
        QStringLiteral("MBtus Per Bld"),         QStringLiteral("MBtus Per Worker"),
        QStringLiteral("TBtus Total Energy"),    QStringLiteral("Energy Cost Per SqFt")};
    return e;
}

// The dispatch of the measure list click and of the redraw after a shown set; they differ
// only in the spelling of the region column.
void dispatch(Context& ctx, const QString& regionColumn) {
    switch (ctx.st.combo(0).selected) {
    case 0:
        drawComparison(ctx);
        break;
    case 1:
        drawDistribution(ctx, QStringLiteral("fuel"), QStringLiteral("MFBTU5"));
        break;
    case 2:
        drawDistribution(ctx, QStringLiteral("pba"), QStringLiteral("PBA5"));
        break;
    case 3:
        drawDistribution(ctx, QStringLiteral("region"), regionColumn);
        break;
    case 4:
        drawDistribution(ctx, QStringLiteral("vintage"), QStringLiteral("YRCONC5"));
        break;
    // Types 5 and 6 come here, and so does a missing selection.
    default:
        constructionDateChoice(ctx);
    }
}

} // namespace

// Empties the list, fills it for the family and selects entry 0, which also draws. An unknown
// family leaves the list empty and draws nothing.
void fillMeasureList(Context& ctx, const QString& family) {
    ctx.st.setComboEntries(2, {});
    if (family == QLatin1String("energy"))
        ctx.st.setComboEntries(2, energyEntries());
    else if (family == QLatin1String("pba") || family == QLatin1String("region") ||
             family == QLatin1String("vintage"))
        ctx.st.setComboEntries(2, distributionEntries());
    else
        return;
    // Runs `combo3Click`, which dispatches on the graph type, so `Combo1` must already hold the
    // new type.
    selectCombo(ctx, 2, 0);
}

void combo1Click(Context& ctx) {
    if (ctx.st.starting)
        return;
    switch (ctx.st.combo(0).selected) {
    case 0:
        fillMeasureList(ctx, QStringLiteral("energy"));
        ctx.st.setComboVisible(1, false);
        ctx.st.setComboVisible(2, true);
        drawComparison(ctx);
        break;
    case 1:
        drawDistribution(ctx, QStringLiteral("fuel"), QStringLiteral("MFBTU5"));
        ctx.st.setComboVisible(1, false);
        ctx.st.setComboVisible(2, false);
        break;
    case 2:
    case 3:
    case 4: {
        // Type 3 gives families[1], "region". No draw call follows, because the fill has already
        // drawn through its own selection.
        static const char* const families[] = {"pba", "region", "vintage"};
        fillMeasureList(ctx, QLatin1String(families[ctx.st.combo(0).selected - 2]));
        ctx.st.setComboVisible(1, false);
        ctx.st.setComboVisible(2, true);
        break;
    }
    case 5:
    case 6:
        // Both types draw the same data here; the chart kind is picked later from the graph type.
        fillMeasureList(ctx, QStringLiteral("energy"));
        ctx.st.setComboVisible(2, true);
        ctx.st.setComboVisible(1, true);
        break;
    default:
        break;
    }
}

void combo2Click(Context& ctx) {
    if (ctx.st.starting)
        return;
    // Goes straight to the construction-date charts without looking at the graph type:
    // `combo1Click` shows this list for types 5 and 6 and hides it for the others.
    constructionDateChoice(ctx);
}

void combo3Click(Context& ctx) {
    if (ctx.st.starting)
        return;
    dispatch(ctx, QStringLiteral("Region5"));
}

void selectCombo(Context& ctx, int n, int index) {
    ctx.st.setComboSelected(n, index);
    if (n == 0)
        combo1Click(ctx);
    else if (n == 1)
        combo2Click(ctx);
    else
        combo3Click(ctx);
}

void redrawSelectedChart(Context& ctx) {
    dispatch(ctx, QStringLiteral("REGION5"));
}

void constructionDateChoice(Context& ctx) {
    if (ctx.st.boxes.ticked(G::PBA, 0))
        drawTimeAll(ctx);
    else
        drawTimeByActivity(ctx, QStringLiteral("pba"));
}

} // namespace kesta
