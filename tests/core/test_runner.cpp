// The background runner: work on another thread, results on the runner's own, newer requests
// superseding older ones, failures, cancellation, and waiting for what is pending.
#include "core/runner.h"
#include "support/fixture.h"
#include "support/refused_threads.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <semaphore>
#include <set>
#include <thread>

using namespace kesta;

namespace {

/// Work that waits at a gate the test opens, telling whether its stop was asked for by then.
struct Gate {
    // Starts with no permits, so pass() blocks until the test releases one. A release that comes
    // before the acquire is kept, so neither order loses the wake-up.
    std::counting_semaphore<16> open{0};
    // Raised before the block at the gate: a count of 1 means that work has begun and is held or
    // about to be. Atomic because workers raise it while the test thread polls.
    std::atomic<int> entered{0};
    void pass() {
        ++entered;
        open.acquire();
    }
    // Polls without a time limit, so work that never starts hangs the test here instead of failing
    // it.
    void waitEntered(int n) {
        while (entered.load() < n)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureCoreApplication(); }
};

TEST_F(RunnerTest, WorkRunsOffThisThreadAndItsResultLandsOnIt) {
    Runner r;
    const std::thread::id here = std::this_thread::get_id();
    std::thread::id worker, landing;
    int got = 0;
    int settled = 0;
    QObject::connect(&r, &Runner::settled, &r, [&] { ++settled; });
    const std::uint64_t g = r.request(
        [&](const std::stop_token&) {
            worker = std::this_thread::get_id();
            return 42;
        },
        [&](int v) {
            landing = std::this_thread::get_id();
            got = v;
        });
    // Generations count from 1, one for each request.
    EXPECT_EQ(g, 1u);
    EXPECT_TRUE(r.pending());
    EXPECT_TRUE(Pending::any());
    EXPECT_EQ(got, 0); // nothing lands while this thread has not returned to its event loop
    // The result lands on this same thread, so the wait has to let queued deliveries run; just
    // blocking here would never see it arrive.
    ASSERT_TRUE(Pending::waitAll(10000));
    EXPECT_EQ(got, 42);
    EXPECT_NE(worker, here);
    EXPECT_EQ(landing, here);
    EXPECT_FALSE(r.pending());
    EXPECT_EQ(settled, 1);
}

TEST_F(RunnerTest, ANewerRequestStopsTheOlderAndOnlyTheNewestLands) {
    Runner r;
    Gate gate;
    std::promise<bool> firstStopped;
    std::vector<int> landed;
    r.request(
        [&](const std::stop_token& stop) {
            gate.pass();
            firstStopped.set_value(stop.stop_requested());
            return 1;
        },
        [&](int v) { landed.push_back(v); });
    // The first work must already be running when the second request comes. Otherwise the test
    // would not show that running work is told to stop.
    gate.waitEntered(1);
    r.request([](const std::stop_token&) { return 2; }, [&](int v) { landed.push_back(v); });
    // The first finishes only now, after the second was asked for: it was told to stop, and
    // what it returns is dropped however late it comes.
    gate.open.release();
    // Blocks until the first work has passed the gate and read its token, so the release above has
    // to come first.
    EXPECT_TRUE(firstStopped.get_future().get());
    ASSERT_TRUE(Pending::waitAll(10000));
    EXPECT_EQ(landed, std::vector<int>{2});
    // The superseded request counts too: two requests make generation 2, though one result landed.
    EXPECT_EQ(r.generation(), 2u);
}

TEST_F(RunnerTest, AnOlderResultArrivingAfterTheNewestIsDropped) {
    // The newest lands first; the superseded one ends later and must not overwrite it.
    Runner r;
    Gate gate;
    std::vector<int> landed;
    r.request(
        [&](const std::stop_token&) {
            gate.pass();
            return 1;
        },
        [&](int v) { landed.push_back(v); });
    gate.waitEntered(1);
    r.request([](const std::stop_token&) { return 2; }, [&](int v) { landed.push_back(v); });
    // Succeeds while the first work is still held at the gate: superseded work is not waited for
    // as pending.
    ASSERT_TRUE(Pending::waitAll(10000));
    EXPECT_EQ(landed, std::vector<int>{2});
    gate.open.release();
    // Unlike pending(), running() still counts superseded work, so zero means the late result 1
    // has been produced.
    while (r.running() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A late delivery would wait in the event queue. Without these rounds the check below could
    // pass just because nothing had been given the chance to land.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(landed, std::vector<int>{2});
}

TEST_F(RunnerTest, FailuresOfTheNewestAreReportedAndCancellationDropsEverything) {
    Runner r;
    QString why;
    bool landed = false;
    // The body only throws, so its return type must be spelled out; it would otherwise be deduced
    // as void and not fit a landing that takes an int. The exception's text reaches the failure
    // callback.
    r.request([](const std::stop_token&) -> int { throw std::runtime_error("no such column: x"); },
              [&](int) { landed = true; }, [&](const QString& e) { why = e; });
    ASSERT_TRUE(Pending::waitAll(10000));
    EXPECT_FALSE(landed);
    EXPECT_EQ(why, QStringLiteral("no such column: x"));

    Gate gate;
    std::promise<bool> stopped;
    r.request(
        [&](const std::stop_token& stop) {
            gate.pass();
            stopped.set_value(stop.stop_requested());
            return 3;
        },
        [&](int) { landed = true; }, [&](const QString&) { landed = true; });
    gate.waitEntered(1);
    r.cancel();
    // Cancelling ends the pending state at once, even though the work is still held at the gate.
    EXPECT_FALSE(r.pending());
    gate.open.release();
    EXPECT_TRUE(stopped.get_future().get());
    while (r.running() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(landed);
}

TEST_F(RunnerTest, WhatLandsMayAskForMoreAndWaitingWaitsForThatToo) {
    Runner r;
    std::vector<int> landed;
    // A std::function held by reference lets the callback pass itself on to the next request, so
    // it must outlive the last landing. The chain goes 1, 2, 3 and ends there because 3 < 3 is
    // false.
    std::function<void(int)> next = [&](int v) {
        landed.push_back(v);
        if (v < 3)
            r.request([v](const std::stop_token&) { return v + 1; }, next);
    };
    r.request([](const std::stop_token&) { return 1; }, next);
    ASSERT_TRUE(Pending::waitAll(10000));
    EXPECT_EQ(landed, (std::vector<int>{1, 2, 3}));
}

TEST_F(RunnerTest, TheDestructorStopsAndWaitsForItsWork) {
    std::atomic<bool> ended{false};
    std::atomic<bool> sawStop{false};
    bool landed = false;
    {
        Runner r;
        r.request(
            [&](const std::stop_token& stop) {
                // Nothing in this test cancels or asks again, so only the runner's destructor can
                // end this loop.
                while (!stop.stop_requested())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                sawStop = true;
                // Keeps the work busy after it has seen the stop. A destructor that asked for the
                // stop but did not wait would leave ended false at the check below.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ended = true;
                return 0;
            },
            [&](int) { landed = true; });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The work read what the runner's owner gave it: it has ended before the runner went.
    EXPECT_TRUE(sawStop);
    EXPECT_TRUE(ended);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(landed);
    EXPECT_FALSE(Pending::any());
}

TEST_F(RunnerTest, TheHookRunsBeforeEveryRequestsWork) {
    Runner r;
    std::vector<std::uint64_t> seen;
    std::mutex m;
    r.setBeforeWork([&](std::uint64_t g, const std::stop_token&) {
        std::lock_guard lock(m);
        seen.push_back(g);
    });
    r.request([](const std::stop_token&) { return 0; }, [](int) {});
    ASSERT_TRUE(Pending::waitAll(10000));
    r.request([](const std::stop_token&) { return 0; }, [](int) {});
    // Each request is waited for before the next, so the second cannot supersede the first. It
    // also lets seen be read below without the lock.
    ASSERT_TRUE(Pending::waitAll(10000));
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 2}));
}

// The child's side of the next test, in a process of its own where the runners' threads have
// not started: requests on two lanes, the newest of one landing, the other failing, while the
// system lets `allowed` threads start. Exit status 0: all landed as they should; 1: not; 2:
// something never landed.
void requestsUnderRefusedStarts(int allowed) {
    test::ensureCoreApplication();
    const test::RefusedThreads refused(allowed);
    const std::thread::id here = std::this_thread::get_id();
    bool ok = false;
    {
        Runner a, b;
        std::mutex mutex;
        std::set<std::thread::id> where;
        std::vector<int> landed;
        QString why;
        for (int i = 1; i <= 5; ++i)
            a.request(
                [&, i](const std::stop_token&) {
                    const std::lock_guard lock(mutex);
                    where.insert(std::this_thread::get_id());
                    return i;
                },
                [&](int v) { landed.push_back(v); });
        b.request([](const std::stop_token&) -> int { throw std::runtime_error("no such column"); },
                  [](int) {}, [&](const QString& e) { why = e; });
        if (!Pending::waitAll(60000))
            std::_Exit(2);
        const std::lock_guard lock(mutex);
        // With no thread at all the work ran here; with any, never here.
        ok = landed == std::vector<int>{5} && why == QStringLiteral("no such column") &&
             (where == std::set<std::thread::id>{here}) == (allowed == 0) &&
             (where.count(here) == 0) == (allowed > 0);
    }
    std::_Exit(ok ? 0 : 1);
}

TEST_F(RunnerTest, RequestsLandWhicheverThreadsTheSystemRefuses) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int allowed : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message() << allowed << " threads allowed");
        EXPECT_EXIT(requestsUnderRefusedStarts(allowed), testing::ExitedWithCode(0), "");
    }
}

} // namespace
