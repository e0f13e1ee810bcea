// The sampling errors' extra cost on top of Show New Set: the grouped query by stratum and unit
// and the arithmetic, on the bundled database and on a large one named by KESTA_BENCH_BIGDB.
// A database whose `main` is empty or has no design columns is skipped.
#include "criteria/composer.h"
#include "databases.h"
#include "results/reliability.h"

#include <benchmark/benchmark.h>

using namespace kesta;

namespace {

void counters(benchmark::State& state, const Database& db) {
    Snapshot s = db.snapshot(
        QStringLiteral("Select count(*) as n, count(distinct [stratum5]) as h from main"));
    state.counters["records"] = s.number(u"n");
    state.counters["strata"] = s.number(u"h");
}

void registerFor(const std::string& name, const QString& path) {
    for (const benchdb::Domain& d : benchdb::officeDomains()) {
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
    return benchdb::runOnDatabases(argc, argv, true, registerFor);
}
