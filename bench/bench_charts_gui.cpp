/*
 * Measures chart drawing on up to three databases, with the same table of cases for each. For each
 * database a Bench holds its own folder, program state and three views, and registerAll hangs the
 * timed functions on it by raw pointer. Because the cases of one database share that state, each
 * timed function first calls choose to set the boxes and combos for its own case, outside the
 * timed loop. The views are widgets, so the benches are made after the QApplication and cleared
 * before it goes.
 */
#include "core/headless_user.h"
// Chart redraws: each graph type's routine with its query, the query alone, and the view's
// redraw offscreen. Runs on a generated survey of 6,000 records, on the bundled database when
// its survey table has records, and on KESTA_BENCH_BIGDB when set.

#include "core/context.h"
#include "core/database.h"
#include "graphs/chart_view.h"
#include "graphs/comparison.h"
#include "graphs/distribution.h"
#include "graphs/selector.h"
#include "graphs/timegraph.h"

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace kesta;

namespace {

void generate(const QString& path, int records) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("g"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral(
            "create table main (n integer, adjwt5 real, sqft5 real, nwker5 real, elbtu5 real, "
            "ngbtu5 real, fkbtu5 real, stbtu5 real, hwbtu5 real, mfbtu5 real, elexp real, "
            "ngexp real, fkexp real, stexp real, hwexp real, pba5 text, region5 integer, "
            "yrconc5 integer)"));
        q.exec(QStringLiteral("create table sets (setname text collate nocase)"));
        // One transaction around all the inserts spares SQLite a separate commit for each record.
        db.transaction();
        q.prepare(QStringLiteral("insert into main values (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                 "?, ?, ?, ?, ?)"));
        const char* codes[14] = {"01", "02", "03", "04", "05", "06", "07",
                                 "08", "12", "13", "14", "15", "17", "20"};
        // A fixed seed gives the same records on every run, so timings can be compared between
        // runs.
        unsigned s = 7;
        for (int i = 0; i < records; ++i) {
            s = s * 1103515245u + 12345u;
            // The weight falls in 50 to 949, and the floor space is the weight times 1,000 to
            // 90,999. The energy and cost figures below are fixed multiples of that floor space.
            const double w = 50 + (s >> 8) % 900, sq = w * (1000 + (s >> 4) % 90000);
            const double el = sq * 12, ng = sq * 9, fk = sq, st = sq / 2, hw = sq / 4;
            // The order must follow the table's columns after n, since binding is by position: 17
            // values for 17 placeholders. The last value moves on only after 14 records, so every
            // activity code meets every construction period; record 20 gets code "07", region 1
            // and period 2.
            const QVariantList v{w,
                                 sq,
                                 w * 10,
                                 el,
                                 ng,
                                 fk,
                                 st,
                                 hw,
                                 el + ng + fk + st + hw,
                                 el / 50,
                                 ng / 200,
                                 fk / 150,
                                 st / 100,
                                 hw / 100,
                                 QLatin1String(codes[i % 14]),
                                 1 + i % 4,
                                 1 + (i / 14) % 11};
            for (int k = 0; k < v.size(); ++k)
                q.bindValue(k, v.at(k));
            q.exec();
        }
        db.commit();
    }
    // The connection can be removed only here, after the inner block has destroyed the database
    // handle and the query that use it.
    QSqlDatabase::removeDatabase(QStringLiteral("g"));
}

struct Bench {
    QTemporaryDir dir;
    MainState st;
    HeadlessUser user;
    Context ctx{st, user, QString()};
    // Declared last so that the views are destroyed before the state whose charts they were built
    // on.
    std::unique_ptr<ChartView> views[3];
    explicit Bench(const QString& database) {
        ctx.folder = dir.path();
        QFile::copy(database, dir.filePath(QStringLiteral("kesta.mdb")));
        st.starting = true;
        selectCombo(ctx, 0, 0);
        selectCombo(ctx, 1, 0);
        fillMeasureList(ctx, QStringLiteral("energy"));
        resetBase(ctx);
        prepareComparisonChart(ctx);
        prepareSplitChart(ctx);
        prepareTimeChart(ctx);
        st.starting = false;
        for (int i = 0; i < 3; ++i) {
            // The index doubles as the ChartId value, and viewRedraw finds its view by the same
            // conversion.
            views[i] = std::make_unique<ChartView>(st.chart(ChartId(i)), nullptr);
            views[i]->resize(393, 272);
        }
        // Grid cells hold text, so the figures are written as text: row 3, column 2 gets "1,6.25".
        for (int r = 2; r <= 5; ++r)
            for (int c = 1; c <= 4; ++c)
                st.grid(0).setCell(r, c, QStringLiteral("1,%1.25").arg(r * c));
    }
};

// The map owns each Bench through a pointer, so its address stays put while registered benchmarks
// refer to it.
std::map<QString, std::unique_ptr<Bench>>& benches() {
    static std::map<QString, std::unique_ptr<Bench>> b;
    return b;
}

// Graph types with the measure chosen for them: 0 comparison, 1 split, 2 to 4 distributions
// ("KBtus Per SqFt"), 5 and 6 construction date (all buildings, then two activities).
struct Case {
    int type, measure;
    bool twoActivities;
};
// Both date rows use type 6 and differ only in the flag. The rows run parallel to kNames, and
// registerAll's loop count of 7 covers both tables.
const Case kCases[] = {{0, 0, false}, {1, 0, false}, {2, 3, false}, {3, 3, false},
                       {4, 3, false}, {6, 0, false}, {6, 0, true}};

void choose(Bench& b, const Case& c) {
    // Starting afresh clears the two activities that an earlier case may have left ticked.
    b.st.boxes.setStartingStates();
    if (c.twoActivities) {
        b.st.boxes.set(G::PBA, 0, 0);
        b.st.boxes.set(G::PBA, 1, 1);
        b.st.boxes.set(G::PBA, 7, 1);
    }
    selectCombo(b.ctx, 0, c.type);
    // The split chart gets no measure, so the 0 in its row is not used.
    if (c.type != 1)
        selectCombo(b.ctx, 2, c.measure);
}

void redraw(benchmark::State& state, Bench* b, Case c) {
    choose(*b, c);
    for (auto _ : state)
        redrawSelectedChart(b->ctx);
}

void queryAlone(benchmark::State& state, Bench* b, Case c) {
    choose(*b, c);
    // The clause is written out by hand, not composed from the boxes, so a change to the boxes in
    // choose must be repeated here.
    const QString clause =
        c.twoActivities ? QStringLiteral("WHERE (((PBA5 = \"14\" OR PBA5 = \"02\")))") : QString();
    QString sql;
    if (c.type >= 2 && c.type <= 4) {
        const char* cols[] = {"PBA5", "Region5", "YRCONC5"};
        // Types 2 to 4 pick their column by offset: type 3 gives index 1, "Region5". The measure
        // is passed by name below, so c.measure has no effect on these queries.
        const QString col = QLatin1String(cols[c.type - 2]);
        sql = distributionStatement(col, QStringLiteral("KBtus Per SqFt"), clause) +
              QStringLiteral(" Order by [") + col + QLatin1Char(']');
    } else if (c.twoActivities) {
        sql = timeByActivityStatement(c.measure, clause);
    } else {
        sql = timeAllStatement(c.measure, clause);
    }
    for (auto _ : state) {
        // The database is opened inside the loop, so each timing includes the opening as well as
        // the query.
        const Database db = Database::open(b->ctx);
        benchmark::DoNotOptimize(db.snapshot(sql).recordCount());
    }
}

// The view's part: a draw request on unchanged settings, then the painting of the chart.
void viewRedraw(benchmark::State& state, Bench* b, Case c) {
    choose(*b, c);
    // Types 1 to 4 share one chart, while comparison and construction date each have their own.
    const ChartId id = c.type == 0   ? ChartId::Graph1
                       : c.type <= 4 ? ChartId::Graph2
                                     : ChartId::timegraph;
    ChartModel& m = b->st.chart(id);
    ChartView& v = *b->views[static_cast<int>(id)];
    for (auto _ : state) {
        m.drawRequest(2);
        // Grabbing renders the widget into a pixmap, so the painting is timed although the view is
        // never shown.
        benchmark::DoNotOptimize(v.grab());
    }
}

const char* const kNames[] = {"comparison", "split",    "activity", "region",
                              "vintage",    "date-all", "date-2pba"};

void registerAll(const QString& label, const QString& path) {
    auto& b = benches()[label];
    // Each label may be registered only once: a second Bench under the same label would destroy
    // the one that earlier benchmarks still point to.
    b = std::make_unique<Bench>(path);
    for (int i = 0; i < 7; ++i) {
        const Case c = kCases[i];
        const std::string n = label.toStdString() + "/" + kNames[i];
        benchmark::RegisterBenchmark(("redraw/" + n).c_str(), redraw, b.get(), c)
            ->Unit(benchmark::kMillisecond);
        // Comparison and split have no query benchmark, since queryAlone would give them the
        // construction date statement.
        if (c.type >= 2)
            benchmark::RegisterBenchmark(("query/" + n).c_str(), queryAlone, b.get(), c)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("view/" + n).c_str(), viewRedraw, b.get(), c)
            ->Unit(benchmark::kMillisecond);
    }
}

bool hasRecords(const QString& path) {
    try {
        const Database db = Database::openFile(path);
        // An exception from opening or counting is treated like an empty table, and main then
        // skips that database.
        return db.snapshot(QStringLiteral("Select count(*) as c from main")).number(u"c") > 0;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    // Must be set before the QApplication is constructed, which is when Qt chooses its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir gen;
    const QString generated = gen.filePath(QStringLiteral("generated.mdb"));
    generate(generated, 6000);
    registerAll(QStringLiteral("generated"), generated);
    const QString bundled = QStringLiteral(KESTA_BUILD_DIR "/kesta.mdb");
    if (hasRecords(bundled))
        registerAll(QStringLiteral("bundled"), bundled);
    const QString big = qEnvironmentVariable("KESTA_BENCH_BIGDB");
    if (!big.isEmpty() && hasRecords(big))
        registerAll(QStringLiteral("big"), big);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The map is static and would otherwise outlive app, leaving the views to be destroyed without
    // an application.
    benches().clear();
    return 0;
}
