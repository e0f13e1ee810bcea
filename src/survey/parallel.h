#pragma once
// Runs parts of one piece of work on threads of their own and hands back the first failure.

#include <exception>
#include <thread>
#include <vector>

namespace kesta::detail {

/// Calls part(t) for t in [0, threads), part 0 on the calling thread and each other part on a
/// thread of its own; returns when all have ended and rethrows the exception of the lowest
/// part that threw.
template <class F> void runParts(int threads, F&& part) {
    std::vector<std::exception_ptr> errors(static_cast<size_t>(std::max(threads, 1)));
    std::vector<std::thread> pool;
    pool.reserve(errors.size());
    auto guarded = [&](int t) {
        try {
            part(t);
        } catch (...) {
            errors[static_cast<size_t>(t)] = std::current_exception();
        }
    };
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(guarded, t);
    guarded(0);
    for (std::thread& th : pool)
        th.join();
    for (const std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);
}

} // namespace kesta::detail
