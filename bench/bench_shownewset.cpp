// Show New Set end to end through the core until the program is idle (the routine, then the
// sampling errors estimated in the background on the column store and the live count having
// landed), and the engine alone running the same statement. "ShowNewSet" shows the same set
// again, as the benchmark repeats it, so the survey table's result is the one kept from the
// first run; "ShowNewSetCold" forgets the kept results before each run, as for criteria never
// shown before.
//
// Databases: the bundled kesta.mdb; a generated sample of 6,000 records with every summed
// column (about the size of the survey sample); and, when KESTA_BENCH_BIGDB names one, a
// large database.
#include "app/evaluate.h"
#include "app/startup.h"
#include "app/status.h"
#include "core/database.h"
#include "core/gauge.h"
#include "core/headless_user.h"
#include "core/runner.h"
#include "criteria/composer.h"
#include "results/grids.h"
#include "results/shading.h"
#include "survey/loaded.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

using namespace kesta;

namespace {

const char* const kColumns[] = {"adjwt5", "sqft5",  "nwker5", "elbtu5", "ngbtu5", "fkbtu5",
                                "stbtu5", "hwbtu5", "mfbtu5", "elexp",  "ngexp",  "fkexp",
                                "stexp",  "hwexp",  "bulbs",  "bulbsf", "fluors", "fluorsf",
                                "cflrs",  "cflrsf", "hids",   "hidsf",  "otlts",  "otltsf"};

void writeSample(const QString& path, int records) {
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gen"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        QString defs = QStringLiteral("n real");
        QString marks = QStringLiteral("?");
        for (const char* c : kColumns) {
            defs += QStringLiteral(", ") + QLatin1String(c) + QStringLiteral(" real");
            marks += QStringLiteral(", ?");
        }
        q.exec(QStringLiteral("create table main (") + defs + QStringLiteral(", pba5 text)"));
        q.exec(QStringLiteral("create table sets (setname text collate nocase)"));
        db.transaction();
        q.prepare(QStringLiteral("insert into main values (") + marks + QStringLiteral(", ?)"));
        quint32 x = 12345;
        for (int r = 0; r < records; ++r) {
            q.bindValue(0, 1);
            for (int c = 0; c < 24; ++c) {
                x = x * 1664525u + 1013904223u;
                q.bindValue(c + 1, double(x % 100000) * (c + 1));
            }
            q.bindValue(25, QStringLiteral("%1").arg(r % 14 + 1, 2, 10, QLatin1Char('0')));
            q.exec();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gen"));
}

/// The program's core as the window has it: state, the column store, the shading and the
/// status line.
struct Bench {
    QTemporaryDir dir;
    MainState st;
    HeadlessUser user;
    QString lastMessage;
    Context ctx{st, user, dir.path()};
    LoadedSurvey survey;
    Shading shading{ctx};
    StatusLine status{ctx, &survey};
    Bench() {
        user.onMessage = [this](const QString&, const QString& text) { lastMessage = text; };
        shading.setSurvey(&survey);
    }
};

std::unique_ptr<Bench> programOn(const QString& database, int sampleRecords = 0) {
    auto b = std::make_unique<Bench>();
    const QString target = b->dir.filePath(QStringLiteral("kesta.mdb"));
    if (sampleRecords)
        writeSample(target, sampleRecords);
    else if (!QFile::copy(database, target))
        return nullptr;
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    b->survey.load(target);
    if (sampleRecords) {
        prepareGrids(b->ctx);
        showgage(b->ctx, QStringLiteral("end"), 100);
    } else {
        // As the program starts: "Fuel Comparison" chosen, the first stored set shown.
        try {
            startup(b->ctx);
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    return b;
}

void runShowNewSet(benchmark::State& state, Bench* b, bool cold) {
    if (!b) {
        state.SkipWithError("no database");
        return;
    }
    Pending::waitAll(); // the store's load
    b->lastMessage.clear();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            Database::forgetSurveyResults();
            state.ResumeTiming();
        }
        showNewSet(b->ctx);
        Pending::waitAll();
    }
    if (!b->st.reliability() && b->lastMessage.isEmpty())
        state.SetLabel("no sampling errors");
    // A database the statement fails on is measured too, but said so.
    if (!b->lastMessage.isEmpty())
        state.SetLabel("message shown: " + b->lastMessage.toStdString());
}

void runEngine(benchmark::State& state, Bench* b) {
    if (!b) {
        state.SkipWithError("no database");
        return;
    }
    const QString sql = makesql(b->st, u"long");
    for (auto _ : state) {
        try {
            state.PauseTiming();
            Database::forgetConnections(); // a fresh connection, as every routine had
            state.ResumeTiming();
            const Database db = Database::open(b->ctx);
            Snapshot s = db.snapshot(sql);
            benchmark::DoNotOptimize(s.recordCount());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
}

QString buildDir() {
    return QStringLiteral(KESTA_BUILD_DIR);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    std::vector<std::pair<std::string, std::unique_ptr<Bench>>> dbs;
    dbs.emplace_back("bundled", programOn(buildDir() + QStringLiteral("/kesta.mdb")));
    dbs.emplace_back("sample6000", programOn(QString(), 6000));
    if (const char* big = std::getenv("KESTA_BENCH_BIGDB"); big && *big)
        dbs.emplace_back("big", programOn(QString::fromLocal8Bit(big)));

    for (auto& [name, b] : dbs) {
        Bench* p = b.get();
        for (const bool cold : {false, true})
            benchmark::RegisterBenchmark(
                ((cold ? "ShowNewSetCold/" : "ShowNewSet/") + name).c_str(),
                [p, cold](benchmark::State& s) { runShowNewSet(s, p, cold); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("EngineAlone/" + name).c_str(),
                                     [p](benchmark::State& s) { runEngine(s, p); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
