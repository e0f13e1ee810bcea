#include "app/startup.h"

#include "core/gauge.h"
#include "core/safefile.h"
#include "graphs/comparison.h"
#include "graphs/distribution.h"
#include "graphs/selector.h"
#include "graphs/timegraph.h"
#include "results/grids.h"
#include "sets/display.h"
#include "sets/setslist.h"

#include <QDir>

namespace kesta {

void startup(Context& ctx) {
    MainState& st = ctx.st;
    ignoreFileSizeSignal(); // the programs do this first; anything else that starts up too
    // The list selections below would otherwise draw charts and display sets before the
    // window is ready.
    st.starting = true;
    if (!QDir::setCurrent(ctx.folder))
        throw Error(QStringLiteral("Path not found: ") + ctx.folder);

    showgage(ctx, QStringLiteral("start"), 10);
    showgage(ctx, QStringLiteral("Setting Up..."), 10);
    selectCombo(ctx, 0, 0);
    selectCombo(ctx, 1, 0);
    fillMeasureList(ctx, QStringLiteral("energy"));
    resetBase(ctx);
    showgage(ctx, QStringLiteral("Beginning Query"), 15);
    prepareGridsLayout(ctx); // reports "Scanning Tables" and "Creating Grids"
    prepareGridsHeadings(ctx);
    prepareComparisonChart(ctx); // reports "Creating Graphs"
    prepareSplitChart(ctx);
    prepareLightingGrid(ctx);
    st.maximised = true;

    const SortOrder& alphabetical = sortOrders()[0];
    loadSetsList(ctx, QString::fromUtf16(alphabetical.expr), QString::fromUtf16(alphabetical.dir));
    // A row that cannot be read is passed over: the window opens on the first set it can show.
    if (const int first = firstReadableEntry(ctx); first >= 0)
        selectSetsEntry(ctx, first);
    else
        st.setListSelected(-1);
    st.setSortMenu(QString::fromUtf16(alphabetical.caption), 0);
    // Names the engine takes for one are told once, not at every set shown.
    silent([&] {
        if (const QString shared = sharedNamesNote(ctx); !shared.isEmpty())
            st.setNote({shared, {}, 0});
    });

    prepareTimeChart(ctx);
    showgage(ctx, QStringLiteral("Assembling Main Screen"), 90);

    st.starting = false;
    if (st.listSelected() >= 0) {
        Hourglass pointer(st);
        displayStoredSet(ctx);
    } else {
        displayNoStoredSet(ctx);
    }
    showgage(ctx, QStringLiteral("Creating Indices"), 95);
    showgage(ctx, QStringLiteral("end"), 100);
}

} // namespace kesta
