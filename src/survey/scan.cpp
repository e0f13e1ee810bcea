#include "survey/scan.h"

#include "survey/parallel.h"
#include "survey/work.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <thread>
#include <utility>
#include <vector>

namespace kesta::detail {
namespace {

// A range is read this many rows at a time, each batch a statement of its own: between two
// batches the connection holds no lock, so that a writer (the program storing a set) waits for
// one batch at most, not for the whole range.
constexpr int kRowsPerRead = 4096;
// A scan reads every page of its range once, in order: a page cache of 512 KiB a connection
// (SQLite's own is 2 MiB) holds the pages a batch revisits, and the eight connections of a
// large table's load no longer add 16 MiB to the columns they fill. The caller's connection,
// which reads the first range, keeps the setting: each caller opens one for its pass alone.
constexpr int kScanCacheKiB = 512;
// Counting walks the rowids alone, many times faster than reading the rows.
constexpr int kRowsPerCount = 65536;
// A batch that finds the file locked by a writer for longer than the connection waits is read
// again, after pauses, for up to this long in a row.
constexpr auto kLockedFor = std::chrono::seconds(30);
constexpr auto kLockedPause = std::chrono::milliseconds(20);

/// A prepared statement on a connection, finalised when it goes.
class Statement {
public:
    Statement(const Database& db, const QString& sql) : m_db(db) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db.sqlite(), text.constData(), static_cast<int>(text.size()), &m_st,
                               nullptr) != SQLITE_OK)
            db.raiseLast();
    }
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return m_st; }
    int columns() const { return sqlite3_column_count(m_st); }
    void bind(int i, qint64 v) { sqlite3_bind_int64(m_st, i, v); }
    /// Ends the statement's run, and with it the read it holds the file locked for.
    void reset() { sqlite3_reset(m_st); }
    /// True for a row, false after the last; a failure throws.
    bool step() {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        m_db.raiseLast();
    }

private:
    const Database& m_db;
    sqlite3_stmt* m_st = nullptr;
};

/// One number from a statement; nullopt for Null.
std::optional<qint64> single(const Database& db, const char* sql) {
    Statement st(db, QString::fromLatin1(sql));
    if (!st.step() || sqlite3_column_type(st.get(), 0) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(st.get(), 0);
}

[[noreturn]] void changed(const QString& path) {
    throw Error(QStringLiteral("The database %1 changed while it was read.").arg(path));
}

/// Steps the statement of a batch. The first step takes the read: when it finds the file locked
/// by a writer for longer than the connection waits, it is made again after a pause, for up to
/// kLockedFor in all. Later steps read under the lock the first one took.
bool stepBatch(Statement& st, bool first, const std::stop_token& stop) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point since = Clock::now();
    for (;;) {
        try {
            return st.step();
        } catch (const DatabaseLocked&) {
            st.reset();
            if (!first || Clock::now() - since > kLockedFor)
                throw;
            if (stop.stop_requested())
                throw Cancelled();
            std::this_thread::sleep_for(kLockedPause);
        }
    }
}

/// The records whose rowids lie in [from, to], counted a batch at a time.
std::size_t countRange(const Database& db, qint64 from, qint64 to, const std::stop_token& stop) {
    Statement st(db, QStringLiteral("select count(*), max(rowid) from (select rowid from main "
                                    "where rowid >= ? and rowid <= ? order by rowid limit ?)"));
    st.bind(2, to);
    st.bind(3, kRowsPerCount);
    std::size_t total = 0;
    for (qint64 next = from;;) {
        st.bind(1, next);
        stepBatch(st, true, stop);
        const qint64 n = sqlite3_column_int64(st.get(), 0);
        const qint64 last = sqlite3_column_int64(st.get(), 1);
        st.reset();
        total += static_cast<std::size_t>(n);
        if (n < kRowsPerCount || last >= to)
            return total;
        if (stop.stop_requested())
            throw Cancelled();
        next = last + 1;
    }
}

// Ranges of rowids of nearly equal width from `lo` to `hi`: `wanted` of them, at least one and
// no more than there are rowids.
std::pair<std::vector<qint64>, std::vector<qint64>> rowidRanges(qint64 lo, qint64 hi,
                                                                std::size_t wanted) {
    // In 128 bits: rowids may lie anywhere in the 64-bit range.
    const unsigned __int128 span =
        static_cast<unsigned __int128>(static_cast<__int128>(hi) - static_cast<__int128>(lo)) + 1;
    const std::size_t ranges = static_cast<std::size_t>(std::min<unsigned __int128>(
        static_cast<unsigned __int128>(std::max<std::size_t>(wanted, 1)), span));
    std::vector<qint64> from(ranges), to(ranges);
    for (std::size_t r = 0; r < ranges; ++r) {
        from[r] = static_cast<qint64>(static_cast<__int128>(lo) +
                                      static_cast<__int128>(span * r / ranges));
        if (r > 0)
            to[r - 1] = from[r] - 1;
    }
    to[ranges - 1] = hi;
    return {std::move(from), std::move(to)};
}

} // namespace

std::size_t scanMain(const Scan& scan, const Database& first) {
    // A statement the table cannot answer fails here, in the calling thread.
    {
        Statement check(first, QStringLiteral("select ") + scan.columns +
                                   QStringLiteral(" from main where 0"));
    }
    // Each bound alone, so that SQLite looks it up instead of reading the table.
    const std::optional<qint64> low = single(first, "select min(rowid) from main");
    const std::optional<qint64> high = single(first, "select max(rowid) from main");
    if (!low || !high) {
        scan.allocate(0);
        return 0;
    }
    const qint64 lo = *low, hi = *high;
    first.exec(QStringLiteral("pragma cache_size = -%1").arg(kScanCacheKiB));

    const auto bounds = rowidRanges(lo, hi, scan.ranges);
    const std::vector<qint64>& from = bounds.first;
    const std::vector<qint64>& to = bounds.second;
    const std::size_t ranges = from.size();

    // Parts [0, ranges) count the records of each range, parts [ranges, 2 ranges) read them.
    // Every range is counted before any is read, which gives each range the position of its
    // first record: the part that completes the counts allocates, and a reading part waits for
    // that. Counting parts are all taken before any reading part, by threads that run, so the
    // wait ends however many threads started.
    std::vector<std::size_t> counts(ranges), offsets(ranges);
    std::size_t total = 0;
    std::mutex mutex;
    std::condition_variable allocated;
    std::size_t counted = 0;
    bool countFailed = false, ready = false;
    auto countsFailed = [&] {
        const std::lock_guard lock(mutex);
        countFailed = true;
        allocated.notify_all();
    };
    auto counting = [&](std::size_t r, const Database& db) {
        try {
            counts[r] = countRange(db, from[r], to[r], scan.stop);
        } catch (...) {
            countsFailed();
            throw;
        }
        {
            const std::lock_guard lock(mutex);
            if (++counted < ranges || countFailed)
                return;
        }
        try {
            for (std::size_t i = 0; i < ranges; ++i) {
                offsets[i] = total;
                total += counts[i];
            }
            beforeAllocate(total);
            scan.allocate(total);
        } catch (const std::bad_alloc&) {
            countsFailed();
            throw OutOfMemory(total);
        } catch (...) {
            countsFailed();
            throw;
        }
        const std::lock_guard lock(mutex);
        ready = true;
        allocated.notify_all();
    };
    // A reading part that fails ends the others at their next batch.
    std::atomic<bool> readFailed{false};
    auto readRange = [&](std::size_t r, const Database& db) {
        const std::unique_ptr<RowSink> sink =
            scan.sink(static_cast<int>(r), db, offsets[r], counts[r]);
        // The rowid comes last, after the columns the sinks read by position.
        Statement rows(db, QStringLiteral("select ") + scan.columns +
                               QStringLiteral(", rowid from main where rowid >= ? and "
                                              "rowid <= ? order by rowid limit ?"));
        const int rowidColumn = rows.columns() - 1;
        rows.bind(2, to[r]);
        rows.bind(3, kRowsPerRead);
        std::size_t pos = offsets[r];
        const std::size_t end = offsets[r] + counts[r];
        for (qint64 next = from[r];;) {
            rows.bind(1, next);
            int read = 0;
            qint64 last = next;
            while (stepBatch(rows, read == 0, scan.stop)) {
                if (pos == end)
                    changed(scan.path);
                sink->row(rows.get(), pos++);
                last = sqlite3_column_int64(rows.get(), rowidColumn);
                ++read;
            }
            rows.reset();
            if (scan.stop.stop_requested())
                throw Cancelled();
            if (readFailed)
                return;
            if (read < kRowsPerRead || last >= to[r])
                break;
            next = last + 1;
        }
        if (pos != end)
            changed(scan.path);
        sink->done();
    };
    auto reading = [&](std::size_t r, const Database& db) {
        {
            std::unique_lock lock(mutex);
            allocated.wait(lock, [&] { return countFailed || ready; });
            if (countFailed)
                return;
        }
        try {
            readRange(r, db);
        } catch (...) {
            readFailed = true;
            throw;
        }
    };

    /// A worker's connection: the caller's on the calling thread, else one of its own, opened
    /// on its thread when a part first needs it.
    struct Reader {
        explicit Reader(int worker) : caller(worker == 0) {}
        bool caller;
        std::optional<Database> own;
    };
    runPartsWith<Reader>(2 * ranges, scan.threads, [&](std::size_t p, Reader& reader) {
        if (!reader.caller && !reader.own) {
            reader.own.emplace(Database::openFile(scan.path));
            reader.own->exec(QStringLiteral("pragma cache_size = -%1").arg(kScanCacheKiB));
        }
        const Database& db = reader.caller ? first : *reader.own;
        if (p < ranges)
            counting(p, db);
        else
            reading(p - ranges, db);
    });
    if (scan.stop.stop_requested())
        throw Cancelled();
    return total;
}

} // namespace kesta::detail
