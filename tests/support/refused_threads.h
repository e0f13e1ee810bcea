#pragma once
// Threads the system refuses, for tests: worker threads of runParts and of every TaskPool.

#include "core/taskpool.h"

#include <atomic>
#include <cerrno>
#include <new>
#include <system_error>

namespace kesta::test {

/// Makes every worker thread after the first `allowed` fail to start, as a process limit does
/// (or memory that runs short, with `memory`), until it goes; counts the threads that started
/// meanwhile.
class RefusedThreads {
public:
    explicit RefusedThreads(int allowed, bool memory = false) {
        detail::setThreadStartFault([this, allowed, memory] {
            if (m_started.fetch_add(1) < allowed)
                return;
            --m_started;
            if (memory)
                throw std::bad_alloc();
            throw std::system_error(EAGAIN, std::generic_category(), "thread refused");
        });
    }
    ~RefusedThreads() { detail::setThreadStartFault({}); }
    RefusedThreads(const RefusedThreads&) = delete;
    RefusedThreads& operator=(const RefusedThreads&) = delete;
    int started() const { return m_started; }

private:
    std::atomic<int> m_started{0};
};

} // namespace kesta::test
