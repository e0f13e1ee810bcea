// The column store: loading the columns and the box bitmaps, the live count of a clause, the
// reliability of the panel and grids, bars and a two-way table of 14 activities by 4 regions,
// on the bundled database and on a large one named by KESTA_BENCH_BIGDB. The memory a store
// adds is measured once per database from /proc/self/status and shown as counters of the load.
#include "core/database.h"
#include "criteria/composer.h"
#include "databases.h"
#include "survey/bitmaps.h"
#include "survey/estimate.h"

#include <QFile>
#include <benchmark/benchmark.h>

using namespace kesta;

namespace {

/// A field of /proc/self/status in MB ("VmRSS", "VmHWM"); 0 where there is none.
double statusMB(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The colon makes the match cover the whole field name. A line "VmRSS: 204800 kB" leaves
    // "204800 kB" after the key and the trim, its first word is 204800, and the division by 1024
    // gives 200 MB.
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

/// Starts a new peak of the resident set (Linux: writing 5 to clear_refs).
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // Where the file can't be opened, the old peak stays, and a later VmHWM reading still covers
    // everything the process did before.
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Sizes in MB of 2^20 bytes. storeMB is the store's own figure; the others are differences between
// two readings of the whole process, so pages the allocator already holds can make them smaller
// than what was really allocated.
struct Memory {
    double storeMB = 0, residentMB = 0, peakMB = 0, bitmapsResidentMB = 0;
};

/// One load of the store, then of the bitmaps, each while watching the resident set.
Memory measureMemory(const QString& path) {
    Memory m;
    const double before = statusMB("VmRSS");
    // The peak restarts after the baseline is read and before the load, so that VmHWM minus the
    // baseline covers the load's temporary memory but not an earlier, higher peak.
    resetPeak();
    auto store = SurveyStore::load(path);
    m.residentMB = statusMB("VmRSS") - before;
    m.peakMB = statusMB("VmHWM") - before;
    m.storeMB = static_cast<double>(store->memoryBytes()) / (1 << 20);
    // A second baseline, with the store still held, keeps the store's own size out of the bitmaps'
    // figure.
    const double withStore = statusMB("VmRSS");
    // Held in a variable so that the bitmaps are still in memory when the next reading is taken.
    auto bitmaps = BoxBitmaps::build(*store);
    m.bitmapsResidentMB = statusMB("VmRSS") - withStore;
    return m;
}

// Registers the benchmarks of one database; their bodies run later, after this function has
// returned. For that reason the lambdas capture the path, the criteria and the shared pointers by
// value.
void registerFor(const std::string& name, const QString& path) {
    // One store and its bitmaps shared by the benchmarks below. Each body that uses them calls
    // ensure() first, because a filter may leave out the benchmarks before it.
    auto loaded = std::make_shared<benchdb::LoadedStore>();
    loaded->path = path;
    // Measured here, before this function's benchmarks can fill the shared store, and kept, since
    // the library may call a benchmark's body several times while it settles the iteration count.
    const auto memory = std::make_shared<Memory>(measureMemory(path));

    benchmark::RegisterBenchmark(("survey-load/" + name).c_str(),
                                 [path, memory, loaded](benchmark::State& state) {
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(SurveyStore::load(path));
                                     // Called after the timed loop, so that filling the shared
                                     // store is not counted as load time. The loop keeps no store
                                     // of its own to ask for the record count.
                                     loaded->ensure();
                                     state.counters["records"] =
                                         static_cast<double>(loaded->store->records());
                                     state.counters["store_MB"] = memory->storeMB;
                                     state.counters["rss_added_MB"] = memory->residentMB;
                                     state.counters["peak_added_MB"] = memory->peakMB;
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("survey-load-1thread/" + name).c_str(),
                                 [path](benchmark::State& state) {
                                     WorkOptions one;
                                     // Only the thread count differs from the load above, so the
                                     // two times show what the extra threads gain. Both use real
                                     // time, as CPU time by default covers the calling thread
                                     // alone.
                                     one.threads = 1;
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(SurveyStore::load(path, one));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(("survey-bitmaps/" + name).c_str(),
                                 [memory, loaded](benchmark::State& state) {
                                     loaded->ensure();
                                     for (auto _ : state)
                                         benchmark::DoNotOptimize(
                                             BoxBitmaps::build(*loaded->store));
                                     // Read from the shared bitmaps, since those built in the loop
                                     // are dropped on each pass.
                                     const auto shape = loaded->bitmaps->shape();
                                     state.counters["terms"] = shape.terms;
                                     state.counters["value_columns"] = shape.valueColumns;
                                     state.counters["record_terms"] = shape.recordTerms;
                                     state.counters["rss_added_MB"] = memory->bitmapsResidentMB;
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    for (const benchdb::Domain& d : benchdb::officeDomains()) {
        const std::string suffix = name + "/" + d.name;
        // A copy for the lambdas, which run after this loop has ended.
        const Criteria boxes = d.boxes;
        benchmark::RegisterBenchmark(("survey-livecount/" + suffix).c_str(),
                                     [loaded, boxes](benchmark::State& state) {
                                         loaded->ensure();
                                         for (auto _ : state) {
                                             // The selection is inside the loop, so the time
                                             // covers both turning the criteria into a record set
                                             // and counting it. The benchmarks below select once,
                                             // before their loops.
                                             const auto domain = loaded->bitmaps->select(boxes);
                                             benchmark::DoNotOptimize(
                                                 liveCount(*loaded->store, *domain));
                                         }
                                     })
            ->Unit(benchmark::kMillisecond);
        for (int threads : {1, 0}) {
            // The single-threaded run is marked in its name, as in "survey-reliability-1thread/";
            // the run with 0 has no mark.
            const std::string t = threads == 1 ? "-1thread" : "";
            benchmark::RegisterBenchmark(("survey-reliability" + t + "/" + suffix).c_str(),
                                         [loaded, boxes, threads](benchmark::State& state) {
                                             loaded->ensure();
                                             const RecordSet domain =
                                                 *loaded->bitmaps->select(boxes);
                                             WorkOptions o;
                                             o.threads = threads;
                                             // Declared outside the loop so that the last pass's
                                             // result is left for the counters, which let the two
                                             // thread settings be compared by result as well as by
                                             // time.
                                             Reliability r;
                                             for (auto _ : state) {
                                                 r = estimateReliability(*loaded->store, domain, o);
                                                 benchmark::DoNotOptimize(r);
                                             }
                                             state.counters["rse_B"] = r.panel[0].rse;
                                             state.counters["deff_B"] = r.panel[0].deff;
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        benchmark::RegisterBenchmark(("survey-bars-by-activity/" + suffix).c_str(),
                                     [loaded, boxes](benchmark::State& state) {
                                         loaded->ensure();
                                         const RecordSet domain = *loaded->bitmaps->select(boxes);
                                         for (auto _ : state)
                                             benchmark::DoNotOptimize(distributionReliability(
                                                 *loaded->store, domain, QStringLiteral("pba"),
                                                 QStringLiteral("KBtus Per SqFt")));
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }

    for (int threads : {1, 0}) {
        const std::string t = threads == 1 ? "-1thread" : "";
        benchmark::RegisterBenchmark(
            ("survey-table-14x4" + t + "/" + name + "/all").c_str(),
            [loaded, threads](benchmark::State& state) {
                loaded->ensure();
                // Every record is in the domain, so no criteria are involved and the table is
                // registered once per thread setting, outside the loop over domains.
                const RecordSet all(loaded->store->records(), true);
                // The store must have both classifications, as each lookup is dereferenced at
                // once.
                const Classification& pba = *loaded->store->classification(u"PBA5");
                const Classification& region = *loaded->store->classification(u"region5");
                const Measure perSqft{Var::mfbtu5, Var::sqft5, 1};
                WorkOptions o;
                o.threads = threads;
                for (auto _ : state)
                    benchmark::DoNotOptimize(
                        crossTable(*loaded->store, all, perSqft, pba, region, o));
                // Taken from the values found in the database: 14 activities by 4 regions give 56.
                // The "14x4" in the name is fixed text and does not follow the data.
                state.counters["cells"] =
                    static_cast<double>(pba.values.size() * region.values.size());
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

} // namespace

int main(int argc, char** argv) {
    // registerFor goes in as a callback taking a name and a path, so its memory measurement runs
    // as part of registering a database.
    return benchdb::runOnDatabases(argc, argv, false, registerFor);
}
