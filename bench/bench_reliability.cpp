// The sampling errors' extra cost on top of Show New Set: the grouped query by stratum and unit
// and the arithmetic, on the bundled database and on a large one named by KESTA_BENCH_BIGDB.
// A database whose `main` is empty or has no design columns is skipped.
#include "criteria/composer.h"
#include "results/reliability.h"

#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

using namespace kesta;

namespace {

struct Domain {
    const char* name;
    Criteria boxes;
};

std::vector<Domain> domains() {
    Criteria office;
    office.set(G::PBA, 0, 0);
    office.set(G::PBA, 7, 1);
    Criteria narrow = office;
    narrow.set(G::theRegion, 0, 0);
    narrow.set(G::theRegion, 2, 1);
    narrow.set(G::thesize, 0, 0);
    narrow.set(G::thesize, 3, 1);
    return {{"all", Criteria()}, {"office", office}, {"office-midwest-size3", narrow}};
}

/// Why a database cannot be measured, or the empty text.
QString unusable(const QString& path) {
    if (!QFileInfo::exists(path))
        return QStringLiteral("no file");
    try {
        const Database db = Database::openFile(path);
        Snapshot s = db.snapshot(QStringLiteral("Select * from main limit 1"));
        if (s.recordCount() == 0)
            return QStringLiteral("main is empty");
        if (!s.columns().contains(QLatin1String("stratum5"), Qt::CaseInsensitive) ||
            !s.columns().contains(QLatin1String("psu5"), Qt::CaseInsensitive))
            return QStringLiteral("main has no stratum5 and psu5");
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return {};
}

void counters(benchmark::State& state, const Database& db) {
    Snapshot s = db.snapshot(
        QStringLiteral("Select count(*) as n, count(distinct [stratum5]) as h from main"));
    state.counters["records"] = s.number(u"n");
    state.counters["strata"] = s.number(u"h");
}

void registerFor(const std::string& name, const QString& path) {
    for (const Domain& d : domains()) {
        const std::string suffix = name + "/" + d.name;
        const QString shortClause = makesql(d.boxes, u"short");
        const QString longForm = makesql(d.boxes, u"long");

        // What Show New Set runs already, for scale.
        benchmark::RegisterBenchmark(("aggregate/" + suffix).c_str(), [path, longForm](
                                                                          benchmark::State& state) {
            const Database db = Database::openFile(path);
            for (auto _ : state)
                benchmark::DoNotOptimize(db.snapshot(longForm));
        })->Unit(benchmark::kMillisecond);

        benchmark::RegisterBenchmark(("reliability/" + suffix).c_str(),
                                     [path, shortClause](benchmark::State& state) {
                                         const Database db = Database::openFile(path);
                                         Reliability r;
                                         for (auto _ : state) {
                                             r = estimateReliability(db, shortClause);
                                             benchmark::DoNotOptimize(r);
                                         }
                                         counters(state, db);
                                         state.counters["rse_B"] = r.panel[0].rse;
                                         state.counters["rse_mf"] = r.grids[0][6][0].rse;
                                         state.counters["deff_B"] = r.panel[0].deff;
                                     })
            ->Unit(benchmark::kMillisecond);

        benchmark::RegisterBenchmark(
            ("bars-by-activity/" + suffix).c_str(),
            [path, shortClause](benchmark::State& state) {
                const Database db = Database::openFile(path);
                for (auto _ : state)
                    benchmark::DoNotOptimize(distributionReliability(
                        db, shortClause, QStringLiteral("pba"), QStringLiteral("KBtus Per SqFt")));
            })
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    const QString bundled = QStringLiteral(KESTA_BUILD_DIR "/kesta.mdb");
    const QString big = QString::fromLocal8Bit(std::getenv("KESTA_BENCH_BIGDB"));
    const std::pair<std::string, QString> targets[] = {{"bundled", bundled}, {"big", big}};
    for (const auto& [name, path] : targets) {
        if (path.isEmpty()) {
            std::fprintf(stderr, "skipping %s: KESTA_BENCH_BIGDB is not set\n", name.c_str());
            continue;
        }
        const QString why = unusable(path);
        if (!why.isEmpty()) {
            std::fprintf(stderr, "skipping %s (%s): %s\n", name.c_str(), qPrintable(path),
                         qPrintable(why));
            continue;
        }
        registerFor(name, path);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
