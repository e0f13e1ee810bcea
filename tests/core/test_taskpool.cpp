// The worker pool of the background work: every task runs once, in order on one thread,
// whatever thread starts the system refuses; with no thread at all a task runs at once on the
// caller's; clearing drops what has not started, waiting waits for the rest, and the pool's
// end drops what is queued and joins its threads.
#include "core/taskpool.h"

#include "support/refused_threads.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <thread>
#include <vector>

using namespace kesta;
using kesta::test::RefusedThreads;

namespace {

/// Runs `f` when it goes: a task that holds one and is dropped unrun still runs it.
struct OnDrop {
    explicit OnDrop(std::function<void()> f) : f(std::move(f)) {}
    ~OnDrop() {
        if (f)
            f();
    }
    OnDrop(const OnDrop&) = delete;
    OnDrop& operator=(const OnDrop&) = delete;
    std::function<void()> f;
};

TEST(TaskPool, EveryTaskRunsOnceWhicheverThreadStartsFail) {
    struct Case {
        int maxThreads;
        int tasks;
        int allowed; // threads the system lets start; -1: all
        bool memory; // the refusal is a failure to allocate
    };
    const Case cases[] = {
        {1, 6, -1, false}, {4, 12, -1, false}, {4, 3, -1, false}, {4, 12, 0, false},
        {4, 12, 1, false}, {4, 12, 2, false},  {8, 20, 3, true},  {2, 6, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.maxThreads << " threads at most, " << c.tasks << " tasks, " << c.allowed
                     << " allowed" << (c.memory ? ", memory" : ""));
        std::optional<RefusedThreads> refused;
        if (c.allowed >= 0)
            refused.emplace(c.allowed, c.memory);
        const std::thread::id caller = std::this_thread::get_id();
        // The tasks on threads wait until all are given, so that each finds the others busy.
        std::promise<void> given;
        const std::shared_future<void> go = given.get_future().share();
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(c.tasks));
        std::mutex mutex;
        std::vector<int> order;
        std::set<std::thread::id> threads;
        bool eachRanBeforeItsStartReturned = true;
        {
            TaskPool pool(c.maxThreads);
            for (int t = 0; t < c.tasks; ++t) {
                pool.start([&, t] {
                    if (std::this_thread::get_id() != caller)
                        go.wait();
                    ++runs[static_cast<std::size_t>(t)];
                    const std::lock_guard lock(mutex);
                    order.push_back(t);
                    threads.insert(std::this_thread::get_id());
                });
                eachRanBeforeItsStartReturned =
                    eachRanBeforeItsStartReturned && runs[static_cast<std::size_t>(t)] == 1;
            }
            given.set_value();
            ASSERT_TRUE(pool.waitForDone(60000));
            const int limit = c.allowed < 0 ? std::numeric_limits<int>::max() : c.allowed;
            EXPECT_EQ(pool.threadCount(), std::min({c.maxThreads, c.tasks, limit}));
            if (refused) {
                EXPECT_EQ(refused->started(), pool.threadCount());
            }
        }
        for (int t = 0; t < c.tasks; ++t)
            EXPECT_EQ(runs[static_cast<std::size_t>(t)], 1) << t;
        if (c.allowed == 0) {
            // No thread at all: each task ran on the caller's thread, at once.
            EXPECT_EQ(threads, std::set<std::thread::id>{caller});
            EXPECT_TRUE(eachRanBeforeItsStartReturned);
        } else {
            EXPECT_EQ(threads.count(caller), 0u);
        }
        if (threads.size() == 1) {
            std::vector<int> fifo(static_cast<std::size_t>(c.tasks));
            std::iota(fifo.begin(), fifo.end(), 0);
            EXPECT_EQ(order, fifo);
        }
    }
}

TEST(TaskPool, WithoutThreadsTasksRunInPlaceUntilOneStarts) {
    TaskPool pool(2);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::thread::id> ran;
    {
        RefusedThreads none(0);
        // A task given from a task that runs in place runs in place too, inside it.
        pool.start([&] {
            pool.start([&] { ran.push_back(std::this_thread::get_id()); });
            ran.push_back(std::this_thread::get_id());
        });
        ASSERT_EQ(ran.size(), 2u);
        EXPECT_EQ(ran[0], caller);
        EXPECT_EQ(ran[1], caller);
        EXPECT_TRUE(pool.waitForDone(0));
        EXPECT_EQ(pool.threadCount(), 0);
    }
    // Once the system allows threads again, the next task starts one.
    std::promise<std::thread::id> where;
    pool.start([&] { where.set_value(std::this_thread::get_id()); });
    EXPECT_NE(where.get_future().get(), caller);
    EXPECT_EQ(pool.threadCount(), 1);
}

TEST(TaskPool, ClearDropsWhatHasNotStartedAndWaitingWaitsForTheRest) {
    TaskPool pool(1);
    std::promise<void> entered, open;
    std::shared_future<void> opened = open.get_future().share();
    std::atomic<int> ran{0};
    std::atomic<int> dropped{0};
    pool.start([&] {
        entered.set_value();
        opened.wait();
        ++ran;
    });
    entered.get_future().wait();
    for (int i = 0; i < 3; ++i) {
        auto drop = std::make_shared<OnDrop>([&] { ++dropped; });
        pool.start([&ran, drop] { ran += 10; });
    }
    pool.clear();
    // What was dropped went with the clear, before anything ran.
    EXPECT_EQ(dropped, 3);
    EXPECT_FALSE(pool.waitForDone(0)); // the first is still running
    open.set_value();
    EXPECT_TRUE(pool.waitForDone(60000));
    EXPECT_EQ(ran, 1);

    // The pool goes on taking tasks after a clear.
    pool.start([&] { ran += 100; });
    EXPECT_TRUE(pool.waitForDone(60000));
    EXPECT_EQ(ran, 101);
    EXPECT_EQ(pool.threadCount(), 1);
}

TEST(TaskPool, ItsEndDropsWhatIsQueuedAndJoinsItsThreads) {
    std::promise<void> entered;
    std::promise<bool> released;
    std::shared_future<bool> release = released.get_future().share();
    std::atomic<bool> firstEnded{false};
    std::atomic<bool> queuedRan{false};
    {
        TaskPool pool(1);
        pool.start([&] {
            entered.set_value();
            // Only the queued task's drop lets this end: were it kept to run after this one,
            // this would wait for ever.
            if (release.wait_for(std::chrono::seconds(60)) == std::future_status::ready)
                firstEnded = true;
        });
        entered.get_future().wait();
        auto drop = std::make_shared<OnDrop>([&] { released.set_value(true); });
        pool.start([&queuedRan, drop] { queuedRan = true; });
    }
    // The pool's end waited for the running task.
    EXPECT_TRUE(firstEnded);
    EXPECT_FALSE(queuedRan);
}

} // namespace
