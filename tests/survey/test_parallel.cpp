// Work cut into parts for a few threads: every part runs once whichever threads start, and the
// column store, its bitmaps and every estimate come out bit for bit the same for any number of
// threads, any cut of the table into blocks, and threads that the system refuses (injected, and
// in a child process under a real limit).
#include "survey/parallel.h"

#include "core/catalogue.h"
#include "core/runner.h"
#include "support/fixture.h"
#include "support/refused_threads.h"
#include "survey/bitmaps.h"
#include "survey/estimate.h"
#include "survey/survey_fixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <bit>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace kesta;
using kesta::test::RefusedThreads;
using kesta::test::SurveyFixture;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(RunParts, EveryPartRunsOnceWhicheverThreadsStart) {
    struct Case {
        std::size_t parts;
        int threads;
        int allowed; // threads the system lets start; -1: all
        bool memory; // the refusal is a failure to allocate
    };
    const Case cases[] = {
        {1, 1, -1, false}, {7, 3, -1, false}, {40, 8, -1, false}, {3, 8, -1, false},
        {40, 8, 0, false}, {40, 8, 1, false}, {40, 8, 3, false},  {5, 2, 0, true},
        {40, 8, 2, true},  {0, 4, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parts << " parts, " << c.threads << " threads, "
                                        << c.allowed << " allowed" << (c.memory ? ", memory" : ""));
        std::optional<RefusedThreads> refused;
        if (c.allowed >= 0)
            refused.emplace(c.allowed, c.memory);
        // A worker's state records the thread that made it; its parts must run there.
        struct Worker {
            explicit Worker(int w) : number(w), thread(std::this_thread::get_id()) {}
            int number;
            std::thread::id thread;
        };
        std::vector<std::atomic<int>> runs(c.parts);
        std::vector<double> sums(c.parts);
        std::mutex mutex;
        std::set<int> workers;
        std::set<std::thread::id> threads;
        const std::thread::id caller = std::this_thread::get_id();
        detail::runPartsWith<Worker>(c.parts, c.threads, [&](std::size_t p, Worker& w) {
            EXPECT_EQ(w.thread, std::this_thread::get_id());
            EXPECT_EQ(w.number == 0, w.thread == caller);
            ++runs[p];
            for (std::size_t i = 0; i < 1000; ++i)
                sums[p] += 1.0 / static_cast<double>(p * 1000 + i + 1);
            const std::lock_guard lock(mutex);
            workers.insert(w.number);
            threads.insert(w.thread);
        });
        for (std::size_t p = 0; p < c.parts; ++p)
            EXPECT_EQ(runs[p], 1) << p;
        // The block sums added in block order: what one thread adds alone.
        double total = 0, alone = 0;
        for (double s : sums)
            total += s;
        for (std::size_t p = 0; p < c.parts; ++p) {
            double s = 0;
            for (std::size_t i = 0; i < 1000; ++i)
                s += 1.0 / static_cast<double>(p * 1000 + i + 1);
            alone += s;
        }
        EXPECT_EQ(std::bit_cast<std::uint64_t>(total), std::bit_cast<std::uint64_t>(alone));
        EXPECT_EQ(workers.size(), threads.size());
        const std::size_t most = std::min<std::size_t>(
            {static_cast<std::size_t>(c.threads), std::max<std::size_t>(c.parts, 1),
             c.allowed < 0 ? std::size_t(64) : static_cast<std::size_t>(c.allowed) + 1});
        EXPECT_LE(workers.size(), most);
        if (refused) {
            EXPECT_LE(refused->started(), c.allowed);
        }
    }
}

TEST(RunParts, TheLowestPartThatThrewIsRethrownAndNoPartBeginsAfterIt) {
    for (int threads : {1, 2, 8}) {
        SCOPED_TRACE(threads);
        std::atomic<int> begun{0};
        try {
            detail::runParts(100, threads, [&](std::size_t p) {
                ++begun;
                if (p == 3 || p == 5)
                    throw Error(QStringLiteral("part %1").arg(p));
            });
            ADD_FAILURE() << "nothing thrown";
        } catch (const Error& e) {
            // Part 3 is always taken before part 5, and whoever took it ran it to its end.
            EXPECT_EQ(e.text(), QStringLiteral("part 3"));
        }
        // Alone the caller stops at once; other threads may have begun parts meanwhile.
        if (threads == 1) {
            EXPECT_EQ(begun, 4);
        }
    }
}

/// Every number the store, its bitmaps and a few estimates give, as bit patterns.
std::vector<std::uint64_t> fingerprint(const QString& path, const WorkOptions& options) {
    std::vector<std::uint64_t> out;
    auto put = [&](double v) { out.push_back(std::bit_cast<std::uint64_t>(v)); };
    auto figure = [&](const Figure& f) {
        for (double v : {f.estimate, f.se, f.rse, f.low, f.high, f.deff})
            put(v);
        out.insert(out.end(), {std::uint64_t(f.n), std::uint64_t(f.df), std::uint64_t(f.flag)});
    };
    const auto store = SurveyStore::load(path, options);
    for (int v = 0; v < kVarCount; ++v)
        for (double x : store->column(static_cast<Var>(v)))
            put(x);
    out.insert(out.end(), store->recordUnits().begin(), store->recordUnits().end());
    out.insert(out.end(), store->unitStrata().begin(), store->unitStrata().end());
    for (const Classification& c : store->classifications())
        out.insert(out.end(), c.codes.begin(), c.codes.end());
    put(store->sample().weight);

    const auto bitmaps = BoxBitmaps::build(*store, options);
    for (const GroupDef& g : allGroups())
        for (const BoxDef& b : g.boxes)
            if (const RecordSet* r = bitmaps->box(g.id, b.index))
                out.insert(out.end(), r->words().begin(), r->words().end());

    Criteria offices, fuels;
    offices.set(G::PBA, 0, 0);
    offices.set(G::PBA, 7, 1);
    fuels.set(G::Fuels, 0, 0);
    fuels.set(G::Electricity, 0, 1);
    fuels.set(G::Electricity, 2, 1);
    fuels.set(G::Gas, 3, 1);
    for (const Criteria& c : {Criteria(), offices, fuels}) {
        const RecordSet domain = *bitmaps->select(c);
        const Reliability r = estimateReliability(*store, domain, options);
        for (const Figure& f : r.panel)
            figure(f);
        for (const auto& grid : r.grids)
            for (const auto& row : grid)
                for (const Figure& f : row)
                    figure(f);
        for (const Figure& f : distributionReliability(*store, domain, QStringLiteral("region"),
                                                       QStringLiteral("MBtus Per Bld"), options)
                                   .bars)
            figure(f);
        const CrossTable t = crossTable(*store, domain, Measure{Var::elbtu5, Var::sqft5, 1},
                                        *store->classification(u"PBA5"),
                                        *store->classification(u"mainheat"), options);
        for (const CellEstimate& cell : t.cells)
            figure(cell.figure);
        for (const CellEstimate& m : t.rowMargins)
            figure(m.figure);
        figure(t.total.figure);
        const LiveCount n = liveCount(*store, domain);
        put(n.surveyed);
        put(n.weighted);
    }
    return out;
}

TEST(RunParts, FiguresAreTheSameBitForBitHoweverManyThreadsRan) {
    struct Case {
        int threads;
        std::size_t blockRecords; // 0: the work's own cut
        int allowed;              // threads the system lets start; -1: all
        bool memory;
    };
    const Case cases[] = {
        {2, 0, -1, false},  {3, 0, -1, false},   {8, 0, -1, false},  {1, 97, -1, false},
        {2, 97, -1, false}, {3, 250, -1, false}, {8, 97, -1, false}, {8, 97, 0, false},
        {8, 97, 1, false},  {3, 97, 2, false},   {8, 250, 1, true},
    };
    // With the design and without it; the second in blocks of records of its own.
    for (const SurveyFixture::Options& o :
         {SurveyFixture::Options{7, true, true, true}, SurveyFixture::Options{1, false, true}}) {
        SurveyFixture fx(o);
        WorkOptions alone;
        alone.threads = 1;
        const std::vector<std::uint64_t> reference = fingerprint(fx.path(), alone);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (o.design ? "design, " : "approximate design, ") << c.threads
                         << " threads, blocks of " << c.blockRecords << ", " << c.allowed
                         << " allowed" << (c.memory ? ", memory" : ""));
            std::optional<RefusedThreads> refused;
            if (c.allowed >= 0)
                refused.emplace(c.allowed, c.memory);
            WorkOptions options;
            options.threads = c.threads;
            options.blockRecords = c.blockRecords;
            EXPECT_TRUE(fingerprint(fx.path(), options) == reference);
        }
    }
}

// The child's side of the next test: the figures on one thread, then under an address-space
// limit that leaves no room for a thread's stack, the same figures asked of eight threads, and
// asked of the background runner. Exit status 0: the same; 1: they differ; 2: the runner's
// result never landed; 77: the limit did not stop threads here.
TEST(RunParts, DISABLED_ChildUnderARealLimit) {
    const QString path = qEnvironmentVariable("KESTA_LIMIT_FIXTURE");
    ASSERT_FALSE(path.isEmpty());
    test::ensureCoreApplication();
    WorkOptions alone;
    alone.threads = 1;
    const std::vector<std::uint64_t> reference = fingerprint(path, alone);
    Runner runner;

    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    // Room for the allocations of one more pass, not for a thread's stack of 8 MiB.
    const rlimit limit{now + (6u << 20), RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
    try {
        std::thread([] {}).join();
        std::_Exit(77);
    } catch (const std::system_error&) {
    }
    WorkOptions eight;
    eight.threads = 8;
    eight.blockRecords = 97;
    if (fingerprint(path, eight) != reference)
        std::_Exit(1);
    std::vector<std::uint64_t> landed;
    runner.request([path, eight](const std::stop_token&) { return fingerprint(path, eight); },
                   [&](std::vector<std::uint64_t> v) { landed = std::move(v); });
    if (!Pending::waitAll(60000))
        std::_Exit(2);
    std::_Exit(landed == reference ? 0 : 1);
}

TEST(RunParts, AProcessWhoseThreadsCannotStartStillGivesItsFigures) {
    if (kAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer needs all the address space it reserved";
    SurveyFixture fx({7, true, true, true});
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTA_LIMIT_FIXTURE"), fx.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=RunParts.DISABLED_ChildUnderARealLimit")});
    ASSERT_TRUE(child.waitForFinished(300000));
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 77)
        GTEST_SKIP() << "an address-space limit does not stop threads here";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the child ended by a signal";
    EXPECT_EQ(child.exitCode(), 0)
        << (child.exitCode() == 2 ? "the runner's result never landed\n" : "")
        << child.readAllStandardOutput().toStdString();
}

} // namespace
