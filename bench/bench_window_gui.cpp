// The real main window on Qt's offscreen platform, on a desk-sized screen as kesta-script uses:
//
// - start-up in-process until the first stored set is displayed and the window is shown and
//   painted, against a bare QMainWindow shown the same way (the column store loads in the
//   background and is not waited for); and the same as a new process, from its start until the
//   moment it reports its window painted, also in turns with the bare window (and with a bare
//   window showing one line of text) for their ratio;
// - Show New Set through its button until the window is idle: the routine, the events it posts
//   and the background estimate of the sampling errors having landed, with the survey table's
//   results kept from earlier runs ("warm", a set shown again) and without ("cold", criteria
//   never shown before);
// - on a large database (KESTA_BENCH_BIGDB), Show New Set until the window takes the next click
//   (the background estimate not waited for), beside SQLite's own time for the aggregate
//   statement on a fresh connection.
#include "app/main_window.h"
#include "app/startup.h"
#include "app/status.h"
#include "app/style_view.h"
#include "core/database.h"
#include "core/headless_user.h"
#include "core/runner.h"
#include "criteria/composer.h"
#include "criteria/rules.h"
#include "survey/loaded.h"
#include "window_program.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sqlite3.h>

using namespace kesta;

namespace {

/// Shows the window as start-up does and lets it paint once.
void showAndPaint(QMainWindow& w) {
    w.showMaximized();
    while (!w.windowHandle() || !w.windowHandle()->isExposed())
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void bareWindow(benchmark::State& state) {
    for (auto _ : state) {
        QMainWindow w;
        w.setWindowTitle(QStringLiteral("Electronic KESTA"));
        w.setCentralWidget(new QWidget(&w));
        showAndPaint(w);
    }
}

struct Folder {
    QTemporaryDir dir;
    bool ok = false;
    explicit Folder(const QString& database) {
        const QString target = dir.filePath(QStringLiteral("kesta.mdb"));
        ok = QFile::copy(database, target) &&
             QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
};

/// The program as main() makes it.
struct Program {
    MainState st;
    HeadlessUser user;
    Context ctx;
    MainWindow window;
    explicit Program(const QString& folder) : ctx{st, user, folder}, window(ctx) {
        window.loadSurvey();
        startup(ctx);
        showAndPaint(window);
    }
};

/// The monotonic clock, which every process of the machine reads alike.
std::int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

/// Writes the moment the window has been shown and painted, and ends the process there: the
/// start is over, and what tearing down the window and the process costs is no part of it.
[[noreturn]] void painted() {
    std::printf("%lld\n", static_cast<long long>(monotonicNs()));
    std::fflush(stdout);
    std::_Exit(0);
}

/// The first start of a process: this program again, run as `--child bare` (a QMainWindow) or
/// `--child program FOLDER` (kesta's start-up on that folder), each ending as soon as its window
/// has been shown and painted.
int child(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString what = QString::fromLocal8Bit(argv[2]);
    if (what == QLatin1String("bare") || what == QLatin1String("bare-text")) {
        QMainWindow w;
        w.setWindowTitle(QStringLiteral("Electronic KESTA"));
        // With one line of text, the window also starts the font system, as any window that
        // shows text does.
        if (what == QLatin1String("bare-text"))
            w.setCentralWidget(new QLabel(QStringLiteral("Electronic KESTA"), &w));
        else
            w.setCentralWidget(new QWidget(&w));
        showAndPaint(w);
        painted();
    }
    // What main() sets up before the window.
    QApplication::setApplicationName(QStringLiteral("Electronic KESTA"));
    installShellStyle();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kesta.svg")));
    MainState st;
    HeadlessUser user;
    Context ctx{st, user, QString::fromLocal8Bit(argv[3])};
    MainWindow w(ctx);
    w.loadSurvey();
    startup(ctx);
    showAndPaint(w);
    painted();
}

/// Starts this program as a child with `args`; the seconds from its start until its window
/// was painted, as the child reports it, or a negative number when it failed.
double childSeconds(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const std::int64_t start = monotonicNs();
    p.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
    bool read = false;
    const long long end = p.waitForFinished(60000) && p.exitCode() == 0
                              ? p.readAllStandardOutput().trimmed().toLongLong(&read)
                              : 0;
    return read ? double(end - start) / 1e9 : -1;
}

/// From starting the process until its window has been painted, as the child reports it.
void processStartup(benchmark::State& state, const QStringList& args) {
    for (auto _ : state) {
        const double s = childSeconds(args);
        if (s < 0) {
            state.SkipWithError("the child did not start");
            return;
        }
        state.SetIterationTime(s);
    }
}

/// The program's start beside the bare window's, run in turns so that both meet the same
/// state of the machine: the time is the program's, `ratio` its mean over the bare window's,
/// `text_ratio` the same over a bare window that shows one line of text.
void processStartupRatio(benchmark::State& state, const QString& folder) {
    double program = 0, bare = 0, text = 0;
    int round = 0;
    for (auto _ : state) {
        const QStringList runs[3] = {{QStringLiteral("program"), folder},
                                     {QStringLiteral("bare")},
                                     {QStringLiteral("bare-text")}};
        double took[3] = {};
        for (int k = 0; k < 3; ++k) {
            // Each takes the first turn as often as the others.
            const int i = (k + round) % 3;
            took[i] = childSeconds(runs[i]);
            if (took[i] < 0) {
                state.SkipWithError("the child did not start");
                return;
            }
        }
        ++round;
        program += took[0];
        bare += took[1];
        text += took[2];
        state.SetIterationTime(took[0]);
    }
    state.counters["bare_ms"] = bare / round * 1e3;
    state.counters["ratio"] = program / bare;
    state.counters["text_ratio"] = program / text;
}

void programStartup(benchmark::State& state, const QString& database) {
    Folder f(database);
    if (!f.ok) {
        state.SkipWithError("no database");
        return;
    }
    const QString before = QDir::currentPath();
    for (auto _ : state) {
        auto p = std::make_unique<Program>(f.dir.path());
        state.PauseTiming();
        Pending::waitAll(); // the store's load, before the next start begins
        p.reset();
        Database::forgetConnections(); // a process starts without any
        Database::forgetSurveyResults();
        state.ResumeTiming();
    }
    QDir::setCurrent(before);
}

/// Offices or all buildings, as a person's click leaves the boxes and the tab's marker.
void office(MainState& st, bool on) {
    st.boxes.set(G::PBA, 0, on ? 0 : 1);
    st.boxes.set(G::PBA, 7, on ? 1 : 0);
    refreshmarker(st, 0);
}

/// Show New Set through its button, on all buildings or offices, or each run on the other of
/// the two (`alternate`: the chart and every figure change). `idle`: until nothing is pending
/// (else until the click has been handled and the events it posted delivered); `cold`: the
/// survey table's results forgotten before each run, as for criteria never shown before.
void windowShowNewSet(benchmark::State& state, const QString& database, bool offices,
                      bool alternate, bool idle, bool cold) {
    Folder f(database);
    if (!f.ok) {
        state.SkipWithError("no database");
        return;
    }
    const QString before = QDir::currentPath();
    {
        Program p(f.dir.path());
        Pending::waitAll();
        QPushButton* button = p.window.button(QStringLiteral("showblds"));
        for (auto _ : state) {
            state.PauseTiming();
            if (cold)
                Database::forgetSurveyResults();
            if (alternate)
                offices = !offices;
            office(p.st, offices);
            Pending::waitAll(); // the count of the new criteria, as a person's tick would have
            state.ResumeTiming();
            button->click();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (idle)
                Pending::waitAll();
            if (!idle) {
                state.PauseTiming();
                Pending::waitAll();
                state.ResumeTiming();
            }
        }
        state.counters["surveyed"] = p.window.status()->count().value_or(-1);
    }
    QDir::setCurrent(before);
}

/// SQLite stepping the aggregate statement Show New Set runs, on a fresh connection each time.
void sqliteAggregate(benchmark::State& state, const QString& database, bool offices) {
    Criteria boxes;
    if (offices) {
        boxes.set(G::PBA, 0, 0);
        boxes.set(G::PBA, 7, 1);
    }
    const QByteArray sql = translateSql(makesql(boxes, u"long")).toUtf8();
    const QByteArray path = QFile::encodeName(database);
    for (auto _ : state) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            state.SkipWithError("cannot open the database");
            sqlite3_close(db);
            return;
        }
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_double(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
}

} // namespace

int main(int argc, char** argv) {
    Q_INIT_RESOURCE(resources);
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    QTemporaryFile screen;
    benchwin::useDeskScreen(screen);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    const QString bundled = QStringLiteral(KESTA_BUILD_DIR "/kesta.mdb");
    auto timed = [](const std::string& name, auto fn) {
        return benchmark::RegisterBenchmark(name.c_str(), fn)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    };
    auto reg = [timed](const std::string& name, auto fn) { return timed(name, fn)->UseRealTime(); };
    reg("startup/bare-window", bareWindow);
    reg("startup/program/bundled", [bundled](benchmark::State& s) { programStartup(s, bundled); });
    auto folder = std::make_shared<Folder>(bundled);
    timed("startup-process/bare-window",
          [](benchmark::State& s) { processStartup(s, {QStringLiteral("bare")}); })
        ->Iterations(10)
        ->UseManualTime();
    timed("startup-process/program/bundled",
          [folder](benchmark::State& s) {
              processStartup(s, {QStringLiteral("program"), folder->dir.path()});
          })
        ->Iterations(10)
        ->UseManualTime();
    timed("startup-process/program-beside-bare/bundled",
          [folder](benchmark::State& s) { processStartupRatio(s, folder->dir.path()); })
        ->Iterations(12)
        ->UseManualTime();
    for (const bool offices : {false, true}) {
        const std::string set = offices ? "offices" : "all";
        reg("shownewset-idle-same-warm/bundled/" + set, [bundled, offices](benchmark::State& s) {
            windowShowNewSet(s, bundled, offices, false, true, false);
        });
        reg("shownewset-idle-same-cold/bundled/" + set, [bundled, offices](benchmark::State& s) {
            windowShowNewSet(s, bundled, offices, false, true, true);
        });
    }
    reg("shownewset-idle-alternate-warm/bundled",
        [bundled](benchmark::State& s) { windowShowNewSet(s, bundled, false, true, true, false); });
    reg("shownewset-idle-alternate-cold/bundled",
        [bundled](benchmark::State& s) { windowShowNewSet(s, bundled, false, true, true, true); });
    if (const char* big = std::getenv("KESTA_BENCH_BIGDB"); big && *big) {
        const QString path = QString::fromLocal8Bit(big);
        for (const bool offices : {true, false}) {
            const std::string set = offices ? "offices" : "all";
            benchmark::RegisterBenchmark(("shownewset-next-click-cold/big/" + set).c_str(),
                                         [path, offices](benchmark::State& s) {
                                             windowShowNewSet(s, path, offices, false, false, true);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(3);
            benchmark::RegisterBenchmark(
                ("sqlite-aggregate/big/" + set).c_str(),
                [path, offices](benchmark::State& s) { sqliteAggregate(s, path, offices); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(3);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
