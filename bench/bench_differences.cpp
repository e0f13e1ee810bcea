// Tests of differences on the column store: every figure of the panel and the grids for a set
// against a reference, one pass over the records of either set, on the bundled database and on
// the large one named by KESTA_BENCH_BIGDB. Beside it, the reliability of the union alone, the
// estimate a window showing the set would make anyway, and what the compare window works out
// away from its thread when twelve sets are ticked: eleven sets' tests against the reference.
#include "criteria/composer.h"
#include "databases.h"
#include "sets/compare.h"
#include "survey/bitmaps.h"
#include "survey/difference.h"
#include "survey/estimate.h"

#include <benchmark/benchmark.h>

using namespace kesta;

namespace {

struct Pair {
    const char* name;
    Criteria set, reference;
};

std::vector<Pair> pairs() {
    Criteria office;
    office.set(G::PBA, 0, 0);
    office.set(G::PBA, 7, 1);
    Criteria south;
    south.set(G::theRegion, 0, 0);
    south.set(G::theRegion, 3, 1);
    Criteria recentSouthOffices = office;
    recentSouthOffices.set(G::theRegion, 0, 0);
    recentSouthOffices.set(G::theRegion, 3, 1);
    recentSouthOffices.set(G::Theyr, 0, 0);
    recentSouthOffices.set(G::Theyr, 10, 1);
    recentSouthOffices.set(G::Theyr, 11, 1);
    return {{"recent-south-offices-vs-all", recentSouthOffices, Criteria()},
            {"offices-vs-south", office, south},
            {"all-vs-all", Criteria(), Criteria()}};
}

void registerFor(const std::string& name, const QString& path) {
    auto loaded = std::make_shared<benchdb::LoadedStore>();
    loaded->path = path;
    for (const Pair& p : pairs()) {
        const std::string suffix = name + "/" + p.name;
        const Criteria set = p.set, reference = p.reference;
        benchmark::RegisterBenchmark(("survey-differences/" + suffix).c_str(),
                                     [loaded, set, reference](benchmark::State& state) {
                                         loaded->ensure();
                                         const RecordSet a = *loaded->bitmaps->select(set);
                                         const RecordSet b = *loaded->bitmaps->select(reference);
                                         Differences d;
                                         for (auto _ : state) {
                                             d = estimateDifferences(*loaded->store, a, b);
                                             benchmark::DoNotOptimize(d);
                                         }
                                         RecordSet either = a;
                                         either |= b;
                                         state.counters["records"] =
                                             static_cast<double>(either.count());
                                         state.counters["figures"] =
                                             static_cast<double>(d.figures.size());
                                         state.counters["df"] = d.df;
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("survey-reliability-of-either/" + suffix).c_str(),
                                     [loaded, set, reference](benchmark::State& state) {
                                         loaded->ensure();
                                         RecordSet either = *loaded->bitmaps->select(set);
                                         either |= *loaded->bitmaps->select(reference);
                                         WorkOptions one;
                                         one.threads = 1;
                                         for (auto _ : state)
                                             benchmark::DoNotOptimize(
                                                 estimateReliability(*loaded->store, either, one));
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    // Twelve sets as a person ticks them: all buildings, activities, regions, and the pairs'.
    std::vector<std::optional<Criteria>> twelve = {Criteria()};
    for (const Pair& p : pairs())
        twelve.emplace_back(p.set);
    for (int region = 1; twelve.size() < 8; ++region) {
        Criteria c;
        c.set(G::theRegion, 0, 0);
        c.set(G::theRegion, region, 1);
        twelve.emplace_back(c);
    }
    for (int pba : {2, 5, 13, 14}) {
        Criteria c;
        c.set(G::PBA, 0, 0);
        c.set(G::PBA, pba, 1);
        twelve.emplace_back(c);
    }
    benchmark::RegisterBenchmark(("compare-tests/" + name + "/twelve-sets").c_str(),
                                 [loaded, twelve](benchmark::State& state) {
                                     loaded->ensure();
                                     const SurveyData survey{loaded->store, loaded->bitmaps};
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(compareTests(survey, twelve, 0));
                                     state.counters["sets"] = static_cast<double>(twelve.size());
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char** argv) {
    return benchdb::runOnDatabases(argc, argv, false, registerFor);
}
