#include "core/taskpool.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

namespace kesta {
namespace {

struct StartFault {
    std::mutex mutex;
    std::function<void()> fault;
};

StartFault& startFault() {
    static StartFault f;
    return f;
}

// An exception that leaves a task ends the program on a worker thread; it does the same on a
// caller's thread rather than unwinding through the pool.
void run(const std::function<void()>& task) noexcept {
    task();
}

} // namespace

TaskPool::TaskPool(int maxThreads) : m_max(std::max(maxThreads, 1)) {
    m_threads.reserve(static_cast<std::size_t>(m_max));
}

TaskPool::~TaskPool() {
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_queue);
    }
    m_wake.notify_all();
    dropped.clear();
    // No thread is added once the pool is stopping.
    for (std::thread& t : m_threads)
        t.join();
}

int TaskPool::threadCount() const {
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_threads.size());
}

void TaskPool::start(std::function<void()> task) {
    if (!task)
        return;
    std::unique_lock lock(m_mutex);
    bool queue = m_idle > m_queue.size();
    if (!queue && !m_stopping && static_cast<int>(m_threads.size()) < m_max) {
        try {
            detail::beforeThreadStart();
            // The new thread takes the lock only after this call has queued the task.
            m_threads.emplace_back([this] { work(); });
            queue = true;
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }
    if (queue || !m_threads.empty()) {
        m_queue.push_back(std::move(task));
        lock.unlock();
        m_wake.notify_one();
        return;
    }
    ++m_busy;
    lock.unlock();
    run(task);
    task = nullptr;
    lock.lock();
    --m_busy;
    if (done())
        m_ended.notify_all();
}

void TaskPool::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        --m_idle;
        if (m_queue.empty())
            return;
        std::function<void()> task = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_busy;
        lock.unlock();
        run(task);
        task = nullptr; // what it holds goes outside the lock
        lock.lock();
        --m_busy;
        if (done())
            m_ended.notify_all();
    }
}

void TaskPool::clear() {
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard lock(m_mutex);
        dropped.swap(m_queue);
        if (done())
            m_ended.notify_all();
    }
}

bool TaskPool::waitForDone(int timeoutMs) {
    std::unique_lock lock(m_mutex);
    if (timeoutMs < 0) {
        m_ended.wait(lock, [this] { return done(); });
        return true;
    }
    return m_ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return done(); });
}

namespace detail {

void setThreadStartFault(std::function<void()> fault) {
    const std::lock_guard lock(startFault().mutex);
    startFault().fault = std::move(fault);
}

void beforeThreadStart() {
    std::function<void()> fault;
    {
        const std::lock_guard lock(startFault().mutex);
        fault = startFault().fault;
    }
    if (fault)
        fault();
}

} // namespace detail
} // namespace kesta
