/*
 * Both helpers are stateless: one turns a pending stop request into an exception, the other sizes
 * a thread pool from the amount of work.
 */
#include "survey/work.h"

#include <algorithm>
#include <thread>

namespace kesta {

void checkStop(const WorkOptions& options) {
    if (options.stop.stop_requested())
        throw Cancelled();
}

int threadsFor(const WorkOptions& options, std::size_t items, std::size_t perThread) {
    // An explicit count bypasses the core and item limits; only kMaxThreads caps it.
    if (options.threads > 0)
        return std::min(options.threads, kMaxThreads);
    const std::size_t wanted = perThread ? items / perThread : items;
    // hardware_concurrency may return 0 when the count is unknown; std::clamp needs an upper bound
    // of at least 1.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return static_cast<int>(
        std::clamp<std::size_t>(wanted, 1, static_cast<std::size_t>(std::min(cores, kMaxThreads))));
}

} // namespace kesta
