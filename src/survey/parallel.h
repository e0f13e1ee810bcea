#pragma once
// Runs the parts of one piece of work on a few threads and hands back the first failure.

#include "core/taskpool.h"
#include "survey/work.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace kesta::detail {

/// Calls part(p, state) once for every p in [0, parts). The calling thread (worker 0) and up
/// to threads - 1 threads of its own (workers 1, 2, ...) each take the lowest part not yet
/// taken until none is left: the caller decides how the work is cut, and a part does the same
/// whichever thread runs it. A thread that cannot start (the system refuses one, or memory runs
/// short) leaves its share to those that did, the calling thread at least.
///
/// Each worker makes its `State` from its number on its own thread, before its first part, and
/// drops it there after its last: state of the worker's own, such as a connection opened when
/// a part first needs one. Returns when every part taken has ended; once a part has thrown no
/// other part begins, and the exception of the lowest part that threw is rethrown.
template <class State, class F> void runPartsWith(std::size_t parts, int threads, F&& part) {
    const int workers = static_cast<int>(std::clamp<std::size_t>(
        static_cast<std::size_t>(std::max(threads, 1)), 1, std::max<std::size_t>(parts, 1)));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::size_t failedPart = parts;
    std::exception_ptr error;
    auto fail = [&](std::size_t p) {
        const std::lock_guard lock(mutex);
        if (!error || p < failedPart) {
            failedPart = p;
            error = std::current_exception();
        }
        failed = true;
    };
    auto work = [&](int worker) {
        std::size_t p = parts;
        try {
            State state(worker);
            while (!failed.load(std::memory_order_relaxed)) {
                p = next.fetch_add(1, std::memory_order_relaxed);
                if (p >= parts)
                    return;
                part(p, state);
            }
        } catch (...) {
            fail(p);
        }
    };
    std::vector<std::thread> pool;
    try {
        pool.reserve(static_cast<std::size_t>(workers - 1));
        for (int w = 1; w < workers; ++w) {
            beforeThreadStart();
            pool.emplace_back(work, w);
        }
    } catch (const std::system_error&) {
        // The threads that started and this one share the work.
    } catch (const std::bad_alloc&) {
    }
    work(0);
    for (std::thread& t : pool)
        t.join();
    if (error)
        std::rethrow_exception(error);
}

/// runPartsWith() for parts without state of their worker's: part(p).
template <class F> void runParts(std::size_t parts, int threads, F&& part) {
    struct None {
        explicit None(int) {}
    };
    runPartsWith<None>(parts, threads, [&](std::size_t p, None&) { part(p); });
}

} // namespace kesta::detail
