#pragma once
// Long work of the column store (loading, building bitmaps, estimating): how many threads it
// may use and how a caller stops it.

#include "core/context.h"

#include <cstddef>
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
};

inline constexpr int kMaxThreads = 8;

/// Throws Cancelled when a stop has been requested.
void checkStop(const WorkOptions& options);

/// The threads to use for `items` pieces of work when each thread should have at least
/// `perThread` of them.
int threadsFor(const WorkOptions& options, std::size_t items, std::size_t perThread);

} // namespace kesta
