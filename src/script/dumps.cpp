/*
 * Answers the script's dump commands by reading one part of the program's state and returning it
 * as a JSON object. The entry point at the end looks the second word up in a table of names and
 * hands the whole word list to the matching function, which checks the word count before it reads
 * anything. A wrongly written command ends in fail, while a closed window or a file that cannot be
 * written comes back as an object with an "error" key. Dumps that rest on background figures wait
 * for that work before they take pointers to its results.
 */
#include "script/dumps.h"

#include "app/main_window.h"
#include "app/status.h"
#include "core/safefile.h"
#include "criteria/composer.h"
#include "results/shading.h"
#include "script/args.h"
#include "script/script_user.h"
#include "sets/compare_window.h"
#include "tables/percentiles_window.h"
#include "tables/table_window.h"
#include "tables/tablechart_window.h"
#include "tables/tables.h"

#include <QBuffer>
#include <QChartView>
#include <QClipboard>
#include <QGuiApplication>
#include <QStatusBar>

namespace kesta::script {
namespace {

// Encodes the picture in memory, so nothing touches the disk here. The buffer must be open for
// writing before save is called; a failed save gives an empty array, which dumpScreenshot tests
// for.
QByteArray pngOf(const QPixmap& picture) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    return picture.save(&buffer, "PNG") ? buffer.data() : QByteArray();
}

// Used where the command is well formed but its subject is not there. The script gets this object
// as the dump's result, whereas fail leaves the dump with no result.
Json error(const QString& text) {
    return JsonObject().add("error", Json::text(text));
}

/// A table of numbers, NaN as null.
Json numberRows(const TwoWayTable& t, double (*value)(const TwoWayTable&, int, int)) {
    // The figure is picked by the function passed in, so values, standard errors and interval ends
    // share this one walk and come out in the same shape: result[r][c] belongs to row r and column
    // c. A table with rows but no columns gives one empty array per row.
    std::vector<Json> rows;
    for (int r = 0; r < t.rows.size(); ++r) {
        std::vector<Json> row;
        for (int c = 0; c < t.cols.size(); ++c)
            row.push_back(Json::number(value(t, r, c)));
        rows.push_back(Json::array(row));
    }
    return Json::array(rows);
}

Json dumpBoxes(const DumpSource& src, const QStringList& w) {
    const MainState& st = src.ctx.st;
    // The count takes in the word "dump" and the name after it, so 2 to 2 means that no argument
    // may follow. "dump grid 1" has three words, which is why dumpGrid asks for 3.
    arity(w, 2, 2, "dump boxes");
    JsonObject o;
    for (const GroupDef& d : allGroups()) {
        std::vector<int> on;
        // The last index belongs to the group, and the numbers written are the group's own, not
        // offsets from its first box. A group running from 1 to 3 with 1 and 3 ticked gives [1,3];
        // a group with nothing ticked still gets its key, with an empty array.
        for (int i = d.first; i <= d.last; ++i)
            if (st.boxes.ticked(d.id, i))
                on.push_back(i);
        o.add(d.qname(), Json::integers(on));
    }
    return o;
}

Json dumpMapBoxes(const DumpSource& src, const QStringList& w) {
    const MainState& st = src.ctx.st;
    arity(w, 2, 2, "dump mapboxes");
    // The ticks are reported only while the dialog is open, so a script can tell a closed dialog
    // from an open one with no box ticked, which gives two empty arrays.
    if (!st.zonemap.open)
        return error(QStringLiteral("the map dialog zonemap is not open"));
    std::vector<int> regions, zones;
    // Both box rows are numbered from 0 here. With the first and fourth of the five ticked,
    // "check2" is [0,3].
    for (int i = 0; i < 5; ++i)
        if (st.zonemap.check2.at(i))
            regions.push_back(i);
    for (int i = 0; i < 6; ++i)
        if (st.zonemap.Check1.at(i))
            zones.push_back(i);
    return JsonObject().add("check2", Json::integers(regions)).add("Check1", Json::integers(zones));
}

Json dumpTabs(const DumpSource& src, const QStringList& w) {
    const MainState& st = src.ctx.st;
    arity(w, 2, 2, "dump tabs");
    QStringList t1, t2;
    for (int t = 0; t < kCriteriaTabs; ++t)
        t1 << st.tabCaption(t);
    for (int t = 0; t < 3; ++t)
        t2 << st.tab2Caption(t);
    return JsonObject()
        .add("tab1", Json::texts(t1))
        .add("tab1front", Json::integer(st.tab1Front()))
        .add("Tab2", Json::texts(t2))
        .add("Tab2front", Json::integer(st.tab2Front()));
}

Json dumpPanel(const DumpSource& src, const QStringList& w) {
    const MainState& st = src.ctx.st;
    arity(w, 2, 2, "dump panel");
    JsonObject o;
    // The casts need the PanelBox values to run from 0 to kPanelBoxes - 1 without gaps. Each box
    // becomes one key, so the box names must differ from one another.
    for (int b = 0; b < kPanelBoxes; ++b)
        o.add(panelBoxName(static_cast<PanelBox>(b)),
              Json::text(st.panel(static_cast<PanelBox>(b))));
    return o;
}

Json dumpGrid(const DumpSource& src, const QStringList& w) {
    const MainState& st = src.ctx.st;
    arity(w, 3, 3, "dump grid N");
    const int n = number(w.at(2), QStringLiteral("N"));
    // The range is checked before st.grid is called, so "dump grid 3" ends here and no bad index
    // is passed on. dumpShading keeps the same bounds.
    if (n < 0 || n > 2)
        fail(QStringLiteral("the grids are 0, 1 and 2"));
    const Grid& g = st.grid(n);
    std::vector<Json> rows;
    // Cells are written as text, row by row, so a number in the grid arrives as a JSON string.
    for (int r = 0; r < g.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < g.cols(); ++c)
            cells << g.cell(r, c);
        rows.push_back(Json::texts(cells));
    }
    return JsonObject().add("grid", Json::integer(n)).add("cells", Json::array(rows));
}

/// The keys of `dump chart`, in their order, for a chart of the main window or of the table.
struct ChartDump {
    QString name;
    bool visible = false;
    int kind = 0;
    QString title, caption;
    int points = 0, sets = 0;
    // Labels go by point for both kinds of chart. Legends and colours do not: dumpChart fills them
    // by point, dumpTableChart by set, so their length equals "points" in one case and "sets" in
    // the other.
    QStringList labels, legends;
    std::vector<int> colours;
    std::vector<Json> values; // by set, then point
    // The defaults are part of the output: dumpTableChart sets no left and no thick, so both are
    // written as 0 for that chart.
    int left = 0, width = 0, height = 0, thick = 0;
    QStringList categories;
    QString axis;
    std::vector<Json> intervals; // by set, then point; none while intervals are not shown
};

// Both chart dumps end here, which gives them the same keys in the same order. A new key needs a
// field in ChartDump and a line here, and a value from both callers unless its default will do.
Json chartObject(const ChartDump& d) {
    return JsonObject()
        .add("name", Json::text(d.name))
        .add("visible", Json::boolean(d.visible))
        .add("kind", Json::integer(d.kind))
        .add("title", Json::text(d.title))
        .add("caption", Json::text(d.caption))
        .add("points", Json::integer(d.points))
        .add("sets", Json::integer(d.sets))
        .add("labels", Json::texts(d.labels))
        .add("legends", Json::texts(d.legends))
        .add("colours", Json::integers(d.colours))
        .add("values", Json::array(d.values))
        .add("left", Json::integer(d.left))
        .add("width", Json::integer(d.width))
        .add("height", Json::integer(d.height))
        .add("thick", Json::integer(d.thick))
        .add("categories", Json::texts(d.categories))
        .add("axis", Json::text(d.axis))
        .add("intervals", Json::array(d.intervals));
}

/// The chart of the table window: a point per row of the table, a set per column.
Json dumpTableChart(const DumpSource& src) {
    // The wait comes before the window and chart are fetched, so what is read below is the state
    // after the background work has finished.
    src.waitReady();
    const TableWindow* table = src.window.tablesWindow();
    // The chart window is reached through the table window, so either one may be missing. A chart
    // window that exists but is hidden also counts as not open.
    const TableChartWindow* win = table ? table->chartWindow() : nullptr;
    if (!win || !win->isVisible())
        return error(QStringLiteral("the window tablechart is not open"));
    const TableChart& c = win->chart();
    ChartDump d;
    for (int s = 0; s < c.series.size(); ++s) {
        d.colours.push_back(TableChartWindow::seriesColour(s));
        std::vector<Json> row, ends;
        for (int g = 0; g < c.groups.size(); ++g) {
            row.push_back(Json::number(c.values[size_t(s)][size_t(g)]));
            const double lo = c.low[size_t(s)][size_t(g)], hi = c.high[size_t(s)][size_t(g)];
            // Both ends must be finite for the interval to be written; otherwise null holds its
            // place, so ends keeps one entry per group. Ends of 2 and 5 give [2,5], while 2 and
            // infinity give null.
            ends.push_back(std::isfinite(lo) && std::isfinite(hi)
                               ? Json::array({Json::number(lo), Json::number(hi)})
                               : Json::null());
        }
        d.values.push_back(Json::array(row));
        d.intervals.push_back(Json::array(ends));
    }
    const QWidget* view = win->view();
    d.name = win->objectName();
    d.visible = win->isVisible();
    d.kind = 3;
    d.title = c.title;
    d.caption = win->caption();
    d.points = static_cast<int>(c.groups.size());
    d.sets = static_cast<int>(c.series.size());
    d.labels = d.categories = c.groups;
    d.legends = c.series;
    // The size is the view's width and height in pixels times 15: a view of 400 by 300 is written
    // as 6000 and 4500.
    d.width = view->width() * 15;
    d.height = view->height() * 15;
    d.axis = c.unit;
    return chartObject(d);
}

Json dumpChart(const DumpSource& src, const QStringList& w) {
    const MainState& st = src.ctx.st;
    arity(w, 3, 3, "dump chart NAME");
    // This name is taken out before chartId sees it, because the chart belongs to the table window
    // and is not held in the main state like the others.
    if (w.at(2) == QLatin1String("tablechart"))
        return dumpTableChart(src);
    const ChartModel& c = st.chart(chartId(w.at(2)));
    ChartDump d;
    // The chart model counts points and sets from 1, and the JSON arrays from 0, so point 1 is
    // labels[0] and the value of set 2 at point 3 is values[1][2].
    for (int p = 1; p <= c.pointCount(); ++p) {
        d.labels << c.pointLabel(p);
        d.legends << c.legendText(p);
        d.colours.push_back(c.colour(p));
    }
    for (int s = 1; s <= c.setCount(); ++s) {
        std::vector<Json> row, ends;
        for (int p = 1; p <= c.pointCount(); ++p) {
            row.push_back(Json::number(c.value(s, p)));
            // There are two kinds of absence. With intervals switched off nothing is collected and
            // "intervals" stays an empty array. With them on, a point that has none gets null, so
            // three points with the second lacking one give [[low,high],null,[low,high]].
            if (c.intervalsShown()) {
                const std::optional<ChartInterval> i = c.interval(s, p);
                ends.push_back(i ? Json::array({Json::number(i->low), Json::number(i->high)})
                                 : Json::null());
            }
        }
        d.values.push_back(Json::array(row));
        if (c.intervalsShown())
            d.intervals.push_back(Json::array(ends));
    }
    d.name = c.name();
    d.visible = c.visible();
    d.kind = c.kind();
    d.title = c.title();
    d.caption = c.caption();
    d.points = c.pointCount();
    d.sets = c.setCount();
    d.left = c.left();
    d.width = c.width();
    d.height = c.height();
    d.thick = c.thickLines();
    d.categories = c.categories();
    d.axis = c.axisTitle();
    return chartObject(d);
}

Json dumpCombos(const DumpSource& src, const QStringList& w) {
    const MainState& st = src.ctx.st;
    arity(w, 2, 2, "dump combos");
    JsonObject o;
    for (int n = 0; n < 3; ++n) {
        // The state numbers the combos from 0 and the keys from 1: combo 0 is written as "Combo1".
        const Combo& c = st.combo(n);
        o.add(QStringLiteral("Combo%1").arg(n + 1), JsonObject()
                                                        .add("entries", Json::texts(c.entries))
                                                        .add("selected", Json::integer(c.selected))
                                                        .add("visible", Json::boolean(c.visible)));
    }
    return o;
}

Json dumpList(const DumpSource& src, const QStringList& w) {
    const MainState& st = src.ctx.st;
    arity(w, 2, 2, "dump list");
    return JsonObject()
        .add("entries", Json::texts(st.listEntries()))
        .add("selected", Json::integer(st.listSelected()))
        .add("sortcaption", Json::text(st.sortCaption()))
        .add("checked", Json::integer(st.sortChecked()));
}

// The source goes unused because the clipboard belongs to the whole application; the parameter
// stays so that the function fits the type in DumpKey. Qt returns an empty string when the
// clipboard holds no text.
Json dumpClipboard(const DumpSource&, const QStringList& w) {
    arity(w, 2, 2, "dump clipboard");
    return JsonObject().add("text", Json::text(QGuiApplication::clipboard()->text()));
}

Json dumpMessages(const DumpSource& src, const QStringList& w) {
    arity(w, 2, 2, "dump messages");
    std::vector<Json> items;
    for (const ScriptUser::Record& r : src.user.takeRecords()) {
        JsonObject item;
        item.add("kind", Json::text(r.kind))
            .add("title", Json::text(r.title))
            .add("text", Json::text(r.text))
            .add("buttons", Json::text(r.buttons))
            .add("icon", Json::text(r.icon))
            .add("default", Json::text(r.dflt))
            .add("answer", Json::text(r.answer));
        // Only file records carry "folder". For the other kinds the key is left out, not written
        // empty.
        if (r.kind == QLatin1String("file"))
            item.add("folder", Json::text(r.folder));
        items.push_back(item);
    }
    return JsonObject().add("messages", Json::array(items));
}

Json dumpState(const DumpSource& src, const QStringList& w) {
    const MainState& st = src.ctx.st;
    arity(w, 2, 2, "dump state");
    QStringList windows;
    // Windows are listed by object name, not by title. One whose object name was never set would
    // appear as an empty string.
    for (QWidget* win : src.window.openWindows())
        windows << win->objectName();
    return JsonObject()
        .add("trash", Json::boolean(st.trashVisible()))
        .add("store", Json::boolean(st.storeEnabled()))
        .add("pointer",
             Json::text(st.hourglass() ? QStringLiteral("hourglass") : QStringLiteral("normal")))
        .add("gauge", JsonObject()
                          .add("open", Json::boolean(st.gauge.open))
                          .add("caption", Json::text(st.gauge.caption))
                          .add("width", Json::integer(st.gauge.barWidth)))
        .add("windows", Json::texts(windows));
}

Json dumpEnvelope(const DumpSource& src, const QStringList& w) {
    const MainState& st = src.ctx.st;
    arity(w, 2, 2, "dump envelope");
    const EnvelopeState& e = st.envelope;
    // Being loaded is not enough: an envelope window that is loaded but hidden is reported as not
    // open. The figures below go out as the texts the state holds, not as JSON numbers.
    if (!e.loaded || !e.visible)
        return error(QStringLiteral("the envelope window is not open"));
    return JsonObject()
        .add("thelabel", Json::text(e.thelabel))
        .add("Stories", Json::text(e.Stories))
        .add("length", Json::text(e.length))
        .add("wideness", Json::text(e.wideness))
        .add("TotalWall", Json::text(e.TotalWall))
        .add("Glass", Json::text(e.Glass))
        .add("Roof", Json::text(e.Roof))
        .add("Volume", Json::text(e.Volume))
        .add("ratio", Json::text(e.ratio));
}

Json dumpSql(const DumpSource& src, const QStringList& w) {
    arity(w, 3, 3, "dump sql short|long");
    // The comparison is exact, so "dump sql Long" fails here and only the two known words reach
    // makesql.
    if (w.at(2) != QLatin1String("short") && w.at(2) != QLatin1String("long"))
        fail(QStringLiteral("usage: dump sql short|long"));
    return JsonObject().add("sql", Json::text(makesql(src.ctx.st, w.at(2))));
}

Json dumpScreenshot(const DumpSource& src, const QStringList& w) {
    arity(w, 3, 4, "dump screenshot [WINDOW] PATH");
    // The word count decides what the third word means. "dump screenshot a.png" has three words,
    // so it is the path and the window is bypba2; with four words it names the window. The path is
    // the last word either way.
    const QString name = w.size() == 4 ? w.at(2) : QStringLiteral("bypba2");
    const QString path = w.back();
    QWidget* win = src.window.window(name);
    if (!win)
        return error(QStringLiteral("the window %1 is not open").arg(name));
    const QByteArray png = pngOf(win->grab());
    // The picture is fully encoded before the write is tried, so a failed encoding never gets as
    // far as the file. A null result from writeFileSafely counts as written; both kinds of failure
    // give the same error.
    if (png.isEmpty() || !writeFileSafely(path, png).isNull())
        return error(QStringLiteral("cannot write %1").arg(path));
    return JsonObject().add("file", Json::text(path));
}

Json dumpReliability(const DumpSource& src, const QStringList& w) {
    const MainState& st = src.ctx.st;
    arity(w, 2, 2, "dump reliability");
    // The flush comes before the wait, so that the wait also covers work the flush may set going.
    // In the other order the rows could be read while that work was still running.
    src.window.shading()->flush();
    src.waitReady();
    if (!src.window.window(QStringLiteral("reliability")))
        return error(QStringLiteral("the reliability window is not open"));
    std::vector<Json> rows;
    // With the window open but no figures present, the result is an empty "rows" array and not an
    // error. dumpShading treats the same null as an error.
    if (const Reliability* r = st.reliability())
        for (const ReliabilityRow& row : reliabilityRows(*r)) {
            const Figure& f = row.figure;
            rows.push_back(JsonObject()
                               .add("figure", Json::text(row.name))
                               .add("estimate", Json::number(f.estimate))
                               .add("se", Json::number(f.se))
                               .add("rse", Json::number(f.rse))
                               .add("low", Json::number(f.low))
                               .add("high", Json::number(f.high))
                               .add("n", Json::integer(f.n))
                               .add("reporting", Json::integer(f.reporting))
                               .add("deff", Json::number(f.deff))
                               .add("df", Json::integer(f.df)));
        }
    return JsonObject().add("rows", Json::array(rows));
}

Json dumpShading(const DumpSource& src, const QStringList& w) {
    const MainState& st = src.ctx.st;
    arity(w, 4, 4, "dump shading grid N");
    // The word "grid" is fixed, so the number stands at index 3 here, not at index 2 as in "dump
    // grid N".
    if (w.at(2) != QLatin1String("grid"))
        fail(QStringLiteral("usage: dump shading grid N"));
    const int n = number(w.at(3), QStringLiteral("N"));
    if (n < 0 || n > 2)
        fail(QStringLiteral("the grids are 0, 1 and 2"));
    src.window.shading()->flush();
    src.waitReady();
    const Reliability* r = st.reliability();
    // This test must come before the loop, where cellFlag is given the object by reference.
    if (!r)
        return error(QStringLiteral("the reliability shading is not shown"));
    const Grid& g = st.grid(n);
    std::vector<Json> rows;
    for (int row = 0; row < g.rows(); ++row) {
        std::vector<int> flags;
        // The walk covers the same rows and columns as dumpGrid, so flags[r][c] here belongs to
        // cells[r][c] of "dump grid" with the same N.
        for (int col = 0; col < g.cols(); ++col)
            flags.push_back(cellFlag(*r, n, row, col));
        rows.push_back(Json::integers(flags));
    }
    return JsonObject().add("grid", Json::integer(n)).add("flags", Json::array(rows));
}

Json dumpStatus(const DumpSource& src, const QStringList& w) {
    arity(w, 2, 2, "dump status");
    const StatusLine& line = *src.window.status();
    // The count may be absent, and null is then written, so a script can tell no count from a
    // count of 0.
    const std::optional<double> count = line.count();
    return JsonObject()
        .add("count", count ? Json::number(*count) : Json::null())
        .add("weighted", Json::text(line.weighted()))
        .add("text", Json::text(line.text()))
        .add("stale", Json::boolean(line.stale()))
        .add("estimating", Json::boolean(line.estimating()))
        .add("message", Json::text(src.window.statusBar()->currentMessage()))
        .add("described", Json::text(line.described()));
}

Json dumpTable(const DumpSource& src, const QStringList& w) {
    arity(w, 2, 2, "dump table");
    TableWindow* win = src.window.tablesWindow();
    if (!win || !win->isVisible())
        return error(QStringLiteral("the table window is not open"));
    // The table can be null while the window is open. The choices are still dumped in that case,
    // so a script can see which selection gave no table.
    const TwoWayTable* t = win->table();
    QStringList dims, measures;
    for (const TableDimension& d : tableDimensions())
        dims << d.caption;
    for (const TableMeasure& m : tableMeasures())
        measures << m.caption;
    const TableChoice c = win->choice();
    JsonObject o;
    // Rows and columns are chosen from the same list of dimensions, so the two keys carry the same
    // captions.
    o.add("rowchoices", Json::texts(dims))
        .add("colchoices", Json::texts(dims))
        .add("measures", Json::texts(measures))
        .add("row", Json::integer(c.row))
        .add("col", Json::integer(c.col))
        .add("measure", Json::integer(c.measure));
    // Here "error" stands beside the choices and holds the window's own note. Keys from "set" to
    // "df" are then missing, but "shows" and "show" are still added after the branch.
    if (!t) {
        o.add("error", Json::text(win->note()));
    } else {
        std::vector<Json> cells, n, flags, reporting, df;
        for (int r = 0; r < t->rows.size(); ++r) {
            QStringList texts;
            std::vector<long long> counts, reports;
            std::vector<int> f, freedom;
            for (int col = 0; col < t->cols.size(); ++col) {
                const CellEstimate& e = t->at(r, col);
                // The cell texts follow the window's withholding setting. The number tables built
                // by numberRows are not given that setting, so text and number for one cell come
                // from different rules.
                texts << tableCellText(*t, r, col, win->withholding());
                counts.push_back(static_cast<long long>(e.records));
                f.push_back(tableCellFlag(*t, r, col));
                // A cell without records gets 0 for both reporting and df, whatever its figure
                // holds. Its n is 0 too, which tells a script that these zeros mean an empty cell.
                reports.push_back(e.records > 0 ? e.figure.reporting : 0);
                freedom.push_back(e.records > 0 ? e.figure.df : 0);
            }
            cells.push_back(Json::texts(texts));
            n.push_back(Json::integers(counts));
            flags.push_back(Json::integers(f));
            reporting.push_back(Json::integers(reports));
            df.push_back(Json::integers(freedom));
        }
        o.add("set", Json::text(t->set))
            .add("rows", Json::texts(t->rows))
            .add("cols", Json::texts(t->cols))
            .add("cells", Json::array(cells))
            .add("values", numberRows(*t, &tableCellValue))
            .add("se", numberRows(*t, &tableCellSe))
            .add("n", Json::array(n))
            .add("flags", Json::array(flags))
            .add("reporting", Json::array(reporting))
            .add("low", numberRows(*t, &tableCellLow))
            .add("high", numberRows(*t, &tableCellHigh))
            .add("df", Json::array(df));
    }
    return o.add("shows", Json::texts(tableShowCaptions()))
        .add("show", Json::integer(static_cast<int>(win->showing())));
}

Json dumpCompare(const DumpSource& src, const QStringList& w) {
    arity(w, 2, 2, "dump compare");
    const CompareWindow* cmp = src.window.compareWindow();
    if (!cmp || !cmp->isVisible())
        return error(QStringLiteral("the compare window is not open"));
    std::vector<Json> rows;
    for (const QStringList& row : cmp->tableRows())
        rows.push_back(Json::texts(row));
    std::vector<Json> tests;
    // The outer array goes by row of tests and the inner one keeps the order of that row's
    // entries. An entry with no test becomes null, so the later ones keep their positions: an
    // absent first test gives [null,{...}].
    for (const auto& row : cmp->sheet().tests) {
        std::vector<Json> sets;
        for (const std::optional<Difference>& t : row)
            sets.push_back(t ? Json(JsonObject()
                                        .add("diff", Json::number(t->diff))
                                        .add("se", Json::number(t->se))
                                        .add("low", Json::number(t->low))
                                        .add("high", Json::number(t->high))
                                        .add("df", Json::integer(t->df))
                                        .add("significant", Json::boolean(t->significant)))
                             : Json::null());
        tests.push_back(Json::array(sets));
    }
    return JsonObject()
        .add("sets", Json::texts(cmp->tickedSets()))
        .add("reference", Json::text(cmp->reference()))
        .add("rows", Json::array(rows))
        .add("tests", Json::array(tests))
        .add("topics", Json::texts(compareTopics()))
        .add("topic", Json::integer(cmp->topic()));
}

Json dumpPercentiles(const DumpSource& src, const QStringList& w) {
    arity(w, 2, 2, "dump percentiles");
    const PercentilesWindow* win = src.window.percentilesWindow();
    if (!win || !win->isVisible())
        return error(QStringLiteral("the percentiles window is not open"));
    QStringList measures, weights;
    for (const PercentileMeasure& m : percentileMeasures())
        measures << m.caption;
    for (const QString& c : percentileWeightCaptions())
        weights << c;
    const PercentileChoice c = win->choice();
    JsonObject o;
    o.add("measures", Json::texts(measures))
        .add("measure", Json::integer(c.measure))
        .add("weights", Json::texts(weights))
        .add("weight", Json::integer(static_cast<int>(c.weight)))
        .add("usersonly", Json::boolean(c.usersOnly));
    const PercentileFigures* f = win->figures();
    // Without figures the object ends early: it has the choices and the note under "error", but no
    // key from "sets" onward. A script should look for "error" before it reads those.
    if (!f) {
        o.add("error", Json::text(win->note()));
        return o;
    }
    QStringList sets;
    std::vector<Json> values, low, high, mean, meanLow, meanHigh, n, reporting, df;
    // One pass fills all the arrays, so index s means the same set in each: sets[s], mean[s] and
    // values[s] belong together. Anything added for a set must be pushed once per pass, or the
    // arrays fall out of step.
    for (const PercentileSetFigures& s : f->sets) {
        sets << s.name;
        std::vector<Json> v, l, h;
        // The inner arrays follow the order of the points, while the levels are written once under
        // "percentiles" for all sets. Matching values[s][p] with percentiles[p] needs the points
        // in the order of kPercentileLevels.
        for (const PercentilePoint& p : s.summary.points) {
            v.push_back(Json::number(p.value));
            l.push_back(Json::number(p.low));
            h.push_back(Json::number(p.high));
        }
        values.push_back(Json::array(v));
        low.push_back(Json::array(l));
        high.push_back(Json::array(h));
        mean.push_back(Json::number(s.summary.mean));
        meanLow.push_back(Json::number(s.summary.meanLow));
        meanHigh.push_back(Json::number(s.summary.meanHigh));
        n.push_back(Json::integer(static_cast<long long>(s.summary.records)));
        reporting.push_back(Json::integer(static_cast<long long>(s.summary.reporting)));
        df.push_back(Json::integer(s.summary.df));
    }
    return o.add("sets", Json::texts(sets))
        .add("percentiles", Json::integers(kPercentileLevels))
        .add("values", Json::array(values))
        .add("low", Json::array(low))
        .add("high", Json::array(high))
        .add("mean", Json::array(mean))
        .add("meanlow", Json::array(meanLow))
        .add("meanhigh", Json::array(meanHigh))
        .add("n", Json::array(n))
        .add("reporting", Json::array(reporting))
        .add("df", Json::array(df));
}

struct DumpKey {
    const char* name;
    // The signature shared by all the dumps. Each one receives the full word list, with "dump" at
    // index 0 and its own name at index 1.
    Json (*make)(const DumpSource&, const QStringList&);
};

// A new dump needs a function above and an entry here. The search runs from the top and stops at
// the first match, so a repeated name would hide the later entry.
const DumpKey kDumps[] = {
    {"boxes", &dumpBoxes},
    {"mapboxes", &dumpMapBoxes},
    {"tabs", &dumpTabs},
    {"panel", &dumpPanel},
    {"grid", &dumpGrid},
    {"chart", &dumpChart},
    {"combos", &dumpCombos},
    {"list", &dumpList},
    {"clipboard", &dumpClipboard},
    {"messages", &dumpMessages},
    {"state", &dumpState},
    {"envelope", &dumpEnvelope},
    {"sql", &dumpSql},
    {"screenshot", &dumpScreenshot},
    {"reliability", &dumpReliability},
    {"shading", &dumpShading},
    {"status", &dumpStatus},
    {"table", &dumpTable},
    {"compare", &dumpCompare},
    {"percentiles", &dumpPercentiles},
};

} // namespace

Json dump(const DumpSource& src, const QStringList& w) {
    // At least two words must be passed in, because this index is read before any of the functions
    // checks the count.
    const QString& what = w.at(1);
    for (const DumpKey& k : kDumps)
        if (what == QLatin1String(k.name))
            return k.make(src, w);
    // Reached when no name matched exactly, capitals included: "dump Grid 0" ends here. No value
    // is returned after this call, so fail must leave by throwing.
    fail(QStringLiteral("nothing to dump named \"%1\"").arg(what));
}

} // namespace kesta::script
