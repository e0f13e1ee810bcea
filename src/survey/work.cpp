/*
 * Decides how many threads and blocks a pass over the records gets, turns a stop request into an
 * exception, and words the out-of-memory error. The two sizing functions depend only on their
 * arguments and the machine, with explicit options taking precedence. The allocation hook is the
 * one piece of shared state, guarded by a mutex.
 */
#include "survey/work.h"

#include "core/numfmt.h"
#include "survey/parallel.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace kesta {
namespace {

// A test that sets its own block size may cut a small table into this many blocks at most.
constexpr std::size_t kMaxBlocks = 256;

struct Faults {
    std::mutex mutex;
    std::function<void(std::size_t)> allocate;
};

Faults& faults() {
    static Faults f;
    return f;
}

QString memoryText(std::size_t records) {
    if (records == 0)
        return QStringLiteral("There is not enough memory to load the survey table.");
    return QStringLiteral("There is not enough memory to load %1 records of the survey table.")
        .arg(format(static_cast<double>(records), Fmt::Whole));
}

} // namespace

OutOfMemory::OutOfMemory(std::size_t records) : Error(memoryText(records)), m_records(records) {}

void checkStop(const WorkOptions& options) {
    if (options.stop.stop_requested())
        throw Cancelled();
}

int threadsFor(const WorkOptions& options, std::size_t items, std::size_t perThread) {
    if (options.threads > 0)
        return std::min(options.threads, kMaxThreads);
    // Rounds down: 250 items at 100 per thread want 2 threads. A perThread of 0 counts as 1,
    // avoiding division by zero.
    const std::size_t wanted = perThread ? items / perThread : items;
    // hardware_concurrency may return 0 when the count is unknown.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return static_cast<int>(
        std::clamp<std::size_t>(wanted, 1, static_cast<std::size_t>(std::min(cores, kMaxThreads))));
}

std::size_t blocksFor(const WorkOptions& options, std::size_t items, std::size_t perBlock) {
    // Rounds up so a partial last block counts: 10 items in blocks of 4 give 3.
    if (options.blockRecords > 0)
        return std::clamp<std::size_t>((items + options.blockRecords - 1) / options.blockRecords, 1,
                                       kMaxBlocks);
    return std::clamp<std::size_t>(perBlock ? items / perBlock : items, 1, kMaxThreads);
}

namespace detail {

void setAllocateFault(std::function<void(std::size_t)> fault) {
    const std::lock_guard lock(faults().mutex);
    faults().allocate = std::move(fault);
}

void beforeAllocate(std::size_t records) {
    std::function<void(std::size_t)> fault;
    {
        // Copied under the lock but called after its release, so a hook may itself call
        // setAllocateFault without deadlock.
        const std::lock_guard lock(faults().mutex);
        fault = faults().allocate;
    }
    if (fault)
        fault(records);
}

} // namespace detail
} // namespace kesta
