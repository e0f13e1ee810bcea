// Work the window's thread gives Qt's global thread pool (the raster engine's split fills) runs
// in place; every other pool, and the global pool used from other threads, still queue work
// for their threads.
#include "support/fixture.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

class InlineFillsTest : public ::testing::Test {
protected:
    void SetUp() override { kesta::test::ensureCoreApplication(); }
};

TEST_F(InlineFillsTest, TheWindowThreadsWorkForTheGlobalPoolRunsInPlaceAndInOrder) {
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        QThreadPool::globalInstance()->start([&order, i] {
            order.push_back(i);
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        });
    // Done before start() returned: no wait.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    // An empty function is ignored, as Qt ignores it.
    QThreadPool::globalInstance()->start(std::function<void()>());
}

TEST_F(InlineFillsTest, OtherPoolsAndOtherThreadsStillQueueForAPoolThread) {
    QThread* const window = QThread::currentThread();
    std::atomic<QThread*> ranOn{nullptr};
    QThreadPool own;
    own.start([&ranOn] { ranOn = QThread::currentThread(); });
    own.waitForDone();
    EXPECT_NE(ranOn.load(), nullptr);
    EXPECT_NE(ranOn.load(), window);

    ranOn = nullptr;
    QThread* caller = nullptr;
    std::thread other([&] {
        caller = QThread::currentThread();
        QThreadPool::globalInstance()->start([&ranOn] { ranOn = QThread::currentThread(); });
        QThreadPool::globalInstance()->waitForDone();
    });
    other.join();
    EXPECT_NE(ranOn.load(), nullptr);
    EXPECT_NE(ranOn.load(), window);
    EXPECT_NE(ranOn.load(), caller);
}

} // namespace
