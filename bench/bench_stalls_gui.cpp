// Stalls of the window's thread: the real main window on Qt's offscreen platform, a heartbeat
// of 1 ms on its thread, and for each action a person takes (a tick, Show New Set for a set
// never shown and for one shown before, a stored set selected, a store, each chart, the table
// opened and changed and copied, the compare window, the reliability window, the envelope) the
// longest gap between two beats while the action runs until the window is idle. Beside them:
// Show New Set until the window takes the next click, the column store's own sums of the same
// statement, the table and the sampling errors off the window's thread, and the resident size
// the store adds against the bytes of its columns.
//
// Databases: the bundled survey; KESTA_BENCH_BIGDB (1,000,000 records, made by the benchmark
// build) and KESTA_BENCH_HUGEDB (3,000,000 records, likewise), each copied into a folder of its
// own so that the stores of the program leave it as it was.
#include "app/main_window.h"
#include "app/startup.h"
#include "app/status.h"
#include "core/answers.h"
#include "core/headless_user.h"
#include "core/runner.h"
#include "criteria/composer.h"
#include "criteria/criteria_view.h"
#include "graphs/selector.h"
#include "sets/compare_window.h"
#include "sets/record.h"
#include "sets/setslist.h"
#include "survey/answers.h"
#include "survey/estimate.h"
#include "survey/loaded.h"
#include "tables/table_window.h"
#include "tables/tablerunner.h"
#include "tables/tables.h"
#include "window_program.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kesta;

namespace {

/// A field of /proc/self/status in MB ("VmRSS"); 0 where there is none.
double statusMb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == std::string(field) + ":") {
            double kb = 0;
            in >> kb;
            return kb / 1024;
        }
        std::getline(in, key);
    }
    return 0;
}

/// Beats every millisecond on the window's thread and keeps the longest gap since it was
/// last cleared.
class Heartbeat {
public:
    Heartbeat() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
        m_timer.start();
        m_clock.start();
    }
    void clear() {
        m_last = m_clock.nsecsElapsed();
        m_longest = 0;
    }
    void beat() {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_longest = 0;
};

/// Runs the event loop until the window is idle: nothing pending, the table window's table
/// landed.
void idle(MainWindow& w) {
    for (int round = 0; round < 3; ++round) {
        Pending::waitAll(600000);
        if (TableWindow* t = w.tablesWindow(); t && t->isVisible())
            while (t->runner()->busy())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    QCoreApplication::processEvents();
}

/// The program as main() starts it, on a copy of the database.
struct Program {
    QTemporaryDir dir;
    MainState st;
    HeadlessUser user;
    Context ctx{st, user, QString()};
    std::unique_ptr<MainWindow> win;
    bool ok = false;

    explicit Program(const QString& database) {
        ctx.folder = dir.path();
        const QString target = dir.filePath(QStringLiteral("kesta.mdb"));
        if (!QFile::copy(database, target) ||
            !QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner))
            return;
        win = std::make_unique<MainWindow>(ctx);
        win->loadSurvey();
        startup(ctx);
        win->resize(1280, 800);
        win->show();
        idle(*win);
        ok = win->survey()->ready();
    }
};

/// The program on the database, started at its first use; null, with the benchmark skipped,
/// when it did not start.
Program* started(benchmark::State& state, const QString& database);

std::map<QString, std::unique_ptr<Program>>& programs() {
    static auto* p = new std::map<QString, std::unique_ptr<Program>>;
    return *p;
}

Program* started(benchmark::State& state, const QString& database) {
    auto& p = programs()[database];
    if (!p)
        p = std::make_unique<Program>(database);
    if (!p->ok) {
        state.SkipWithError("the program did not start on the database");
        return nullptr;
    }
    return p.get();
}

/// Criteria never shown before on each call: a region, a size class and an activity in turn.
Criteria freshCriteria(int n) {
    Criteria b;
    b.set(G::theRegion, 0, 0);
    b.set(G::theRegion, 1 + n % 4, 1);
    b.set(G::thesize, 0, 0);
    b.set(G::thesize, 1 + (n / 4) % 8, 1);
    b.set(G::thesize, 1 + (n / 4 + 3) % 8, 1);
    if (n % 3 == 0) {
        b.set(G::PBA, 0, 0);
        b.set(G::PBA, 1 + n % 14, 1);
        b.set(G::PBA, 7, 1);
    }
    return b;
}

/// Criteria never shown before that select most buildings: every activity but one.
Criteria freshLarge(int n) {
    Criteria b;
    b.set(G::PBA, 0, 0);
    for (int i = 1; i <= 14; ++i)
        b.set(G::PBA, i, i == 1 + n % 14 ? 0 : 1);
    if (n / 14 % 2)
        b.set(G::owner, 0, 0), b.set(G::owner, 4, 1);
    return b;
}

void setBoxes(MainState& st, const Criteria& b) {
    for (const GroupDef& g : allGroups())
        for (const BoxDef& x : g.boxes)
            st.boxes.set(g.id, x.index, b.state(g.id, x.index));
}

int g_fresh = 0;

/// One action, measured: its longest gap between beats until the window is idle.
using Action = std::function<void(Program&)>;

void stall(benchmark::State& state, const QString& database, const Action& prepare,
           const Action& act) {
    Program* found = started(state, database);
    if (!found)
        return;
    Program& p = *found;
    Heartbeat beat;
    std::vector<double> gaps;
    for (auto _ : state) {
        if (prepare)
            prepare(p);
        idle(*p.win);
        beat.clear();
        QElapsedTimer clock;
        clock.start();
        // The action comes as an event does, from the event loop.
        bool done = false;
        QTimer::singleShot(0, p.win.get(), [&] {
            beat.clear();
            act(p);
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        idle(*p.win);
        beat.beat();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        gaps.push_back(beat.longestMs());
    }
    // The median of the runs' longest gaps, and the longest of all: a machine busy with other
    // work stalls the odd run.
    std::sort(gaps.begin(), gaps.end());
    state.counters["gap_median_ms"] = gaps.empty() ? 0 : gaps[gaps.size() / 2];
    state.counters["gap_max_ms"] = gaps.empty() ? 0 : gaps.back();
    state.counters["records"] = double(p.win->survey()->store()->records());
}

void tick(Program& p) {
    // A click by the keyboard's space bar: the box toggles and the rules run.
    p.win->criteria()->setCurrentIndex(groupDef(G::owner).tab);
    p.win->criteria()->box(G::owner, 2 + ++g_fresh % 2)->click();
}

void showNewSet(Program& p) {
    p.win->button(QStringLiteral("showblds"))->click();
}

/// The chart the window opens with.
void comparison(Program& p) {
    if (p.st.combo(0).selected != 0)
        unguarded(p.ctx, [&] { selectCombo(p.ctx, 0, 0); });
}

/// Show New Set from its click until the window takes the next click: the routine and the
/// events it posted, the sampling errors left to land off the window's thread.
void nextClick(benchmark::State& state, const QString& database, bool large) {
    Program* found = started(state, database);
    if (!found)
        return;
    Program& p = *found;
    for (auto _ : state) {
        comparison(p);
        setBoxes(p.st, large ? freshLarge(++g_fresh) : freshCriteria(++g_fresh));
        idle(*p.win);
        QElapsedTimer clock;
        clock.start();
        showNewSet(p);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        idle(*p.win);
    }
    state.counters["surveyed"] = p.win->status()->count().value_or(-1);
}

/// The program's store and bitmaps; none, with the benchmark skipped, when it did not start.
std::optional<SurveyData> storeOf(benchmark::State& state, const QString& database) {
    if (Program* p = started(state, database))
        return SurveyData{p->win->survey()->store(), p->win->survey()->bitmaps()};
    return std::nullopt;
}

/// The store's own sums of Show New Set's statement for the same criteria.
void inMemorySums(benchmark::State& state, const QString& database, bool large) {
    const std::optional<SurveyData> d = storeOf(state, database);
    if (!d)
        return;
    const auto& [store, bitmaps] = *d;
    int n = 0;
    for (auto _ : state) {
        SurveyQuestion q;
        q.boxes = large ? freshLarge(++n) : freshCriteria(++n);
        q.statement = makesql(q.boxes, u"long");
        const std::optional<StoreAnswer> a = StoreAnswer::plan(*store, *bitmaps, q);
        benchmark::DoNotOptimize(a->run());
        state.counters["records"] = double(a->records());
    }
}

/// The resident size the store and its bitmaps add, against the bytes of the store's columns.
void storeMemory(benchmark::State& state, const QString& database) {
    for (auto _ : state) {
        const double before = statusMb("VmRSS");
        const auto store = SurveyStore::load(database);
        const double loaded = statusMb("VmRSS");
        const auto bitmaps = BoxBitmaps::build(*store);
        const double after = statusMb("VmRSS");
        double columns = 0;
        for (int v = 0; v < kColumnVarCount; ++v)
            columns += double(store->column(static_cast<Var>(v)).size_bytes());
        for (const char* c : kOptionalColumns)
            if (const auto n = store->numberColumn(QString::fromLatin1(c)))
                columns += double(n->values.size_bytes());
        columns /= 1024.0 * 1024.0;
        // The store alone, and with the criteria's bitmaps built on it.
        state.counters["store_resident_mb"] = loaded - before;
        state.counters["store_resident_over_columns"] = (loaded - before) / columns;
        state.counters["resident_mb"] = after - before;
        state.counters["columns_mb"] = columns;
        state.counters["store_mb"] = double(store->memoryBytes()) / (1024.0 * 1024.0);
        state.counters["resident_over_columns"] = (after - before) / columns;
    }
}

/// The sampling errors of the panel and grids and a two-way table, off the window's thread.
void offThread(benchmark::State& state, const QString& database, bool table) {
    const std::optional<SurveyData> d = storeOf(state, database);
    if (!d)
        return;
    const auto& [store, bitmaps] = *d;
    const auto survey = tableSurvey(store->path());
    int n = 0;
    for (auto _ : state) {
        const Criteria b = freshCriteria(++n);
        if (table)
            benchmark::DoNotOptimize(twoWayTable(*survey, b, defaultTableChoice()));
        else
            benchmark::DoNotOptimize(estimateReliability(*store, *bitmaps->select(b)));
    }
}

} // namespace

int main(int argc, char** argv) {
    Q_INIT_RESOURCE(resources);
    QTemporaryFile screen;
    benchwin::useDeskScreen(screen);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    std::vector<std::pair<std::string, QString>> databases = {
        {"survey", QStringLiteral(KESTA_BUILD_DIR "/kesta.mdb")}};
    for (const auto& [name, variable] :
         {std::pair{"1m", "KESTA_BENCH_BIGDB"}, std::pair{"3m", "KESTA_BENCH_HUGEDB"}})
        if (const char* v = std::getenv(variable);
            v && *v && QFile::exists(QString::fromLocal8Bit(v)))
            databases.emplace_back(name, QString::fromLocal8Bit(v));
        else
            std::fprintf(stderr, "skipping %s: %s names no database\n", name, variable);

    const std::vector<std::pair<std::string, std::pair<Action, Action>>> actions = {
        {"tick", {{}, tick}},
        {"shownewset-new",
         {[](Program& p) {
              comparison(p);
              setBoxes(p.st, freshCriteria(++g_fresh));
          },
          showNewSet}},
        {"shownewset-again", {{}, showNewSet}},
        {"select-stored-set",
         {{},
          [](Program& p) {
              const int row = (p.st.listSelected() + 1) % int(p.st.listEntries().size());
              unguarded(p.ctx, [&] { selectSetsEntry(p.ctx, row); });
          }}},
        // What the store command does once it has its name.
        {"store",
         {{},
          [](Program& p) {
              unguarded(p.ctx,
                        [&] { dostore(p.ctx, QStringLiteral("Bench set %1").arg(++g_fresh % 3)); });
          }}},
        {"table-open",
         {[](Program& p) {
              if (p.win->tablesWindow())
                  p.win->tablesWindow()->close();
          },
          [](Program& p) { p.win->showTables(); }}},
        {"table-change",
         {[](Program& p) { p.win->showTables(); },
          [](Program& p) {
              QComboBox* m = p.win->tablesWindow()->measureList();
              m->setCurrentIndex((m->currentIndex() + 1) % m->count());
          }}},
        {"table-copy",
         {[](Program& p) { p.win->showTables(); },
          [](Program& p) { p.win->tablesWindow()->copy(); }}},
        {"compare-open",
         {[](Program& p) {
              if (p.win->compareWindow())
                  p.win->compareWindow()->close();
          },
          [](Program& p) { p.win->showCompare(); }}},
        {"reliability-window", {{}, [](Program& p) { p.win->showReliability(); }}},
        {"envelope",
         {{},
          [](Program& p) {
              for (QAction* a : p.win->menuBar()->actions())
                  if (a->text() == QLatin1String("Show &Envelope"))
                      a->trigger();
          }}},
    };
    const char* const charts[] = {"comparison", "fuel-split", "by-activity", "by-region",
                                  "by-vintage", "date-area",  "date-line"};
    for (const auto& [db, path] : databases) {
        auto reg = [&](const std::string& name, auto fn) {
            return benchmark::RegisterBenchmark((name + "/" + db).c_str(), fn)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(5);
        };
        for (const auto& [name, a] : actions)
            reg("stall/" + name, [path, prepare = a.first, act = a.second](benchmark::State& s) {
                stall(s, path, prepare, act);
            });
        for (int c = 0; c < 7; ++c)
            reg(std::string("stall/chart-") + charts[c], [path, c](benchmark::State& s) {
                stall(
                    s, path,
                    [c](Program& p) {
                        // A set not drawn before in this chart.
                        setBoxes(p.st, freshCriteria(++g_fresh));
                        showNewSet(p);
                        selectCombo(p.ctx, 0, c == 0 ? 1 : 0);
                    },
                    [c](Program& p) { unguarded(p.ctx, [&] { selectCombo(p.ctx, 0, c); }); });
            });
        reg("stall/shownewset-new-most", [path](benchmark::State& s) {
            stall(
                s, path,
                [](Program& p) {
                    comparison(p);
                    setBoxes(p.st, freshLarge(++g_fresh));
                },
                showNewSet);
        });
        // The construction-date chart of most buildings: a line for each of 13 activities.
        reg("stall/chart-date-line-most", [path](benchmark::State& s) {
            stall(
                s, path,
                [](Program& p) {
                    comparison(p);
                    setBoxes(p.st, freshLarge(++g_fresh));
                    showNewSet(p);
                },
                [](Program& p) { unguarded(p.ctx, [&] { selectCombo(p.ctx, 0, 6); }); });
        });
        for (const bool large : {false, true}) {
            const std::string set = large ? "most" : "some";
            reg("shownewset-next-click-" + set,
                [path, large](benchmark::State& s) { nextClick(s, path, large); });
            benchmark::RegisterBenchmark(
                ("sums-in-memory-" + set + "/" + db).c_str(),
                [path, large](benchmark::State& s) { inMemorySums(s, path, large); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(20);
        }
        benchmark::RegisterBenchmark(("store-memory/" + db).c_str(),
                                     [path](benchmark::State& s) { storeMemory(s, path); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(("reliability-off-thread/" + db).c_str(),
                                     [path](benchmark::State& s) { offThread(s, path, false); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        benchmark::RegisterBenchmark(("table-off-thread/" + db).c_str(),
                                     [path](benchmark::State& s) { offThread(s, path, true); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    benchmark::RunSpecifiedBenchmarks();
    // The programs end with the process, as kesta does.
    std::_Exit(0);
}
