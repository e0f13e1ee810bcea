// Two-way tables: 14 activities by 4 regions in energy per square foot, every cell and margin
// with its sampling error, from the criteria to the finished table (the set's bitmap, one pass
// over its records, the categories kept), on the bundled database and on a large one named by
// KESTA_BENCH_BIGDB. Also the first use of a classification (its codes, once per database), the
// copy text, and a request through the runner that works tables out off the calling thread.
#include "core/database.h"
#include "databases.h"
#include "tables/tablerunner.h"
#include "tables/tables.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace kesta;

namespace {

std::vector<benchdb::Domain> domains() {
    Criteria after1980;
    after1980.set(G::Theyr, 0, 0);
    after1980.set(G::Theyr, 10, 1);
    after1980.set(G::Theyr, 11, 1);
    return {{"all", Criteria()}, {"after1980", after1980}};
}

void registerFor(const std::string& name, const QString& path) {
    // Read once, on first use; the codes of activity and region worked out before timing.
    auto survey = std::make_shared<std::shared_ptr<const TableSurvey>>();
    auto ensure = [survey, path] {
        if (!*survey) {
            *survey = tableSurvey(path);
            (*survey)->codes(1);
            (*survey)->codes(3);
        }
        return *survey;
    };

    for (const benchdb::Domain& d : domains()) {
        const Criteria boxes = d.boxes;
        for (int threads : {1, 0}) {
            const std::string t = threads == 1 ? "-1thread" : "";
            benchmark::RegisterBenchmark(
                ("tables-14x4" + t + "/" + name + "/" + d.name).c_str(),
                [ensure, boxes, threads](benchmark::State& state) {
                    const auto s = ensure();
                    WorkOptions o;
                    o.threads = threads;
                    TwoWayTable table;
                    for (auto _ : state) {
                        table = twoWayTable(*s, boxes, defaultTableChoice(), o);
                        benchmark::DoNotOptimize(table);
                    }
                    state.counters["cells"] = static_cast<double>(table.cells.size());
                    state.counters["records"] = static_cast<double>(
                        table.at(int(table.rows.size()) - 1, int(table.cols.size()) - 1).records);
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }

    benchmark::RegisterBenchmark(("tables-first-codes/" + name).c_str(),
                                 [ensure](benchmark::State& state) {
                                     const auto s = ensure();
                                     for (auto _ : state)
                                         for (int d : {1, 3})
                                             benchmark::DoNotOptimize(
                                                 dimensionCodes(s->store(), s->bitmaps(), d));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    benchmark::RegisterBenchmark(("tables-text/" + name).c_str(),
                                 [ensure](benchmark::State& state) {
                                     const TwoWayTable table =
                                         twoWayTable(*ensure(), Criteria(), defaultTableChoice());
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(tableText(table));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    // What the window waits for: a request handed to the runner's thread and the table back.
    benchmark::RegisterBenchmark(("tables-runner-request/" + name).c_str(),
                                 [ensure, path](benchmark::State& state) {
                                     ensure();
                                     TableRunner runner(path);
                                     int arrived = 0;
                                     QObject::connect(&runner, &TableRunner::ready, &runner,
                                                      [&] { ++arrived; });
                                     for (auto _ : state) {
                                         runner.request({Criteria(), defaultTableChoice(), {}});
                                         runner.finish();
                                     }
                                     state.counters["arrived"] = arrived;
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return benchdb::runOnDatabases(argc, argv, false, registerFor);
}
