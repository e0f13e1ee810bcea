#pragma once
// One pass over the table `main` in rowid order, split into ranges of rowids that threads read
// at once, each thread through a connection of its own. The ranges are cut before any thread
// starts, whatever the number of threads, and every record gets its position in rowid order,
// whichever thread reads it. A range is read in batches, each a read of its own, so a
// writer waits for one batch at most, and a batch that finds the file locked waits its turn.

#include "core/database.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>

struct sqlite3_stmt;

namespace kesta::detail {

/// What one thread does with the rows of its range.
class RowSink {
public:
    virtual ~RowSink() = default;
    /// The current row of `st`, the record at `position` in rowid order.
    virtual void row(sqlite3_stmt* st, std::size_t position) = 0;
    /// After the range's last row.
    virtual void done() {}
};

struct Scan {
    QString path;
    /// The result columns (SQLite's own dialect), read with the SQLite C API.
    QString columns;
    /// How many ranges to cut the rowids into (fewer when there are fewer rowids).
    std::size_t ranges = 1;
    /// How many threads may read at once, the calling thread one of them.
    int threads = 1;
    std::stop_token stop;
    /// Called once with the number of records, before any row is read. A failure to allocate
    /// (std::bad_alloc) comes out of scanMain() as OutOfMemory.
    std::function<void(std::size_t records)> allocate;
    /// Makes the sink of range `part`, which holds `count` records from position `first`; runs
    /// on the thread that reads the range, with its connection.
    std::function<std::unique_ptr<RowSink>(int part, const Database& db, std::size_t first,
                                           std::size_t count)>
        sink;
};

/// Runs the pass; returns the number of records. `first` is a connection to scan.path opened
/// in the calling thread, which reads through it; the other threads open their own. A failing
/// statement throws as the engine layer words it; a requested stop throws Cancelled.
std::size_t scanMain(const Scan& scan, const Database& first);

} // namespace kesta::detail
