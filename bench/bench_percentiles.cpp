// Percentiles of a per-building figure with their intervals for two sets side by side, a set of
// criteria and the base set of all buildings, on the bundled database and on the large one named
// by KESTA_BENCH_BIGDB; a table of medians by activity and region; and what the percentiles
// window asks for: both sets' figures with their histogram, alone and as a request handed to a
// runner's thread and landed back.
#include "core/runner.h"
#include "databases.h"
#include "survey/bitmaps.h"
#include "survey/percentiles.h"
#include "tables/percentilesets.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace kesta;

namespace {

void registerFor(const std::string& name, const QString& path) {
    // Loaded once for all of the database's benchmarks.
    const std::shared_ptr<const SurveyStore> store = SurveyStore::load(path);
    const std::shared_ptr<const BoxBitmaps> bitmaps = BoxBitmaps::build(*store);
    const struct {
        const char* name;
        PercentileChoice choice;
    } choices[] = {
        {"energy-per-sqft", {0, PercentileWeight::Buildings, false}},
        {"oil-per-sqft-floorspace-users", {3, PercentileWeight::Floorspace, true}},
    };
    for (const benchdb::Domain& d : benchdb::officeDomains()) {
        for (const auto& c : choices) {
            const Criteria boxes = d.boxes;
            const PercentileChoice choice = c.choice;
            benchmark::RegisterBenchmark(
                ("percentiles-two-sets/" + name + "/" + d.name + "/" + c.name).c_str(),
                [store, bitmaps, boxes, choice](benchmark::State& state) {
                    const RecordSet set = *bitmaps->select(boxes);
                    const RecordSet base(store->records(), true);
                    PercentileSummary a, b;
                    for (auto _ : state) {
                        a = percentiles(*store, set, choice);
                        b = percentiles(*store, base, choice);
                        benchmark::DoNotOptimize(a);
                        benchmark::DoNotOptimize(b);
                    }
                    state.counters["values"] = static_cast<double>(a.reporting + b.reporting);
                    state.counters["median"] = a.points[3].value;
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    // The window's run: the set and the base, each sampled, summarised and counted into the
    // histogram.
    const auto survey = std::make_shared<const TableSurvey>(store, bitmaps);
    for (const benchdb::Domain& d : benchdb::officeDomains()) {
        for (const auto& c : choices) {
            const std::vector<NamedSet> sets = {{QStringLiteral("set"), d.boxes},
                                                {QStringLiteral("base"), Criteria()}};
            const PercentileChoice choice = c.choice;
            benchmark::RegisterBenchmark(
                ("percentiles-window-figures/" + name + "/" + d.name + "/" + c.name).c_str(),
                [survey, sets, choice](benchmark::State& state) {
                    PercentileFigures f;
                    for (auto _ : state) {
                        f = percentileFigures(*survey, sets, choice);
                        benchmark::DoNotOptimize(f);
                    }
                    state.counters["bins"] = f.histogram.bins;
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::RegisterBenchmark(
        ("percentiles-window-request/" + name + "/office").c_str(),
        [survey](benchmark::State& state) {
            const std::vector<NamedSet> sets = {
                {QStringLiteral("set"), benchdb::officeDomains()[1].boxes},
                {QStringLiteral("base"), Criteria()}};
            Runner runner;
            int landed = 0;
            for (auto _ : state) {
                runner.request(
                    [survey, sets](const std::stop_token& stop) {
                        return std::make_shared<const PercentileFigures>(
                            percentileFigures(*survey, sets, {}, {stop}));
                    },
                    [&](std::shared_ptr<const PercentileFigures>) { ++landed; });
                Pending::waitAll();
            }
            state.counters["landed"] = landed;
        })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    benchmark::RegisterBenchmark(
        ("percentiles-median-table-14x4/" + name + "/all").c_str(),
        [store](benchmark::State& state) {
            const RecordSet all(store->records(), true);
            const Classification& pba = *store->classification(u"PBA5");
            const Classification& region = *store->classification(u"region5");
            for (auto _ : state)
                benchmark::DoNotOptimize(medianTable(*store, all, {0}, pba, region));
            state.counters["cells"] = static_cast<double>(pba.values.size() * region.values.size());
        })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return benchdb::runOnDatabases(argc, argv, false, registerFor);
}
