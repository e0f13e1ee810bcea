#pragma once
// A few worker threads for tasks given one at a time, in their order.
//
// A thread starts when a task arrives and no worker is idle, up to the pool's maximum, and
// then waits for more tasks until the pool goes. When the system refuses a thread (a process
// limit, an address space without room for its stack), the threads that exist take the task
// in turn; when there is none, the task runs at once on the calling thread, before start()
// returns. So every task given runs once, or is dropped by clear(), whatever threads start.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kesta {

class TaskPool final {
public:
    explicit TaskPool(int maxThreads);
    /// Drops the tasks not started, lets the running ones end and joins every thread.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    /// Runs `task` on a worker thread, or here when no worker thread exists and none can be
    /// started. The caller must hold nothing the task takes. A task that throws ends the
    /// program, as an exception leaving a thread does: it catches what it expects itself.
    void start(std::function<void()> task);
    /// Drops the tasks that have not started.
    void clear();
    /// Waits until no task is queued or running, at most `timeoutMs` (negative: for as long as
    /// it takes); false when the time ran out first.
    bool waitForDone(int timeoutMs = -1);

    int maxThreadCount() const { return m_max; }
    /// The worker threads started so far.
    int threadCount() const;

private:
    void work();
    bool done() const { return m_queue.empty() && m_busy == 0; }

    const int m_max;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;  // a task was queued, or the pool goes
    std::condition_variable m_ended; // the pool may have become done
    std::deque<std::function<void()>> m_queue;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0; // workers waiting for a task
    int m_busy = 0;         // tasks running, on a worker or on a caller's thread
    bool m_stopping = false;
};

namespace detail {

/// For tests: `fault` is called before each worker thread of a TaskPool or of runParts
/// starts, and what it throws stands for the system's refusal of that thread. An empty
/// function clears it.
void setThreadStartFault(std::function<void()> fault);
/// Calls the fault set by setThreadStartFault(), if any.
void beforeThreadStart();

} // namespace detail
} // namespace kesta
