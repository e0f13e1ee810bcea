#pragma once
// Long work of the column store (loading, building bitmaps, estimating): how many threads it
// may use and how a caller stops it.

#include "core/context.h"

#include <cstddef>
#include <functional>
#include <stop_token>

namespace kesta {

/// Thrown by the column store's long work when its stop token has been requested. It is an
/// Error, so a routine's trap takes it too; a caller that stops work on purpose catches
/// Cancelled first.
class Cancelled final : public Error {
public:
    Cancelled() : Error(QStringLiteral("The work was cancelled.")) {}
};

/// How long work runs. The token is checked between chunks of work (tens of thousands of
/// records), so a stop takes effect within a few milliseconds.
struct WorkOptions {
    std::stop_token stop = {};
    /// 0: as many threads as pay for the size of the work, at most kMaxThreads.
    int threads = 0;
    /// Records per block of a pass over the table (a test cuts a small table into many); 0: as
    /// many blocks, at most kMaxThreads, as pay for the size of the work.
    std::size_t blockRecords = 0;
};

/// Thrown when memory runs short while the column store or its bitmaps are built.
class OutOfMemory final : public Error {
public:
    /// `records`: those of the table being read, 0 while they are not yet counted.
    explicit OutOfMemory(std::size_t records);
    std::size_t records() const { return m_records; }

private:
    std::size_t m_records;
};

inline constexpr int kMaxThreads = 8;

/// Throws Cancelled when a stop has been requested.
void checkStop(const WorkOptions& options);

/// The threads to use for `items` pieces of work when each thread should have at least
/// `perThread` of them.
int threadsFor(const WorkOptions& options, std::size_t items, std::size_t perThread);

/// Into how many blocks to cut `items` pieces of work when a block should hold at least
/// `perBlock` of them (options.blockRecords, when set). The number of threads has no say: a
/// block is the unit of work that runParts() hands to whichever thread is free.
std::size_t blocksFor(const WorkOptions& options, std::size_t items, std::size_t perBlock);

namespace detail {

/// For tests: `fault(records)` is called before a pass over the table allocates what it fills
/// for `records` records (the store's columns, the bitmaps), and what it throws stands for the
/// allocation's failure. An empty function clears it.
void setAllocateFault(std::function<void(std::size_t records)> fault);
/// Calls the fault set by setAllocateFault(), if any.
void beforeAllocate(std::size_t records);

} // namespace detail

} // namespace kesta
