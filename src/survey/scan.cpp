#include "survey/scan.h"

#include "survey/parallel.h"
#include "survey/work.h"

#include <atomic>
#include <barrier>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace kesta::detail {
namespace {

constexpr int kRowsBetweenChecks = 4096;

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
    void bind(int i, qint64 v) { sqlite3_bind_int64(m_st, i, v); }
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
    // Without gaps between rowids (the usual table) a record's position is its rowid's distance
    // from the first; else each thread counts its range before any thread reads.
    const bool dense = single(first, "select count(*) from main").value_or(0) - 1 == hi - lo;

    // Ranges of rowids of nearly equal width.
    const unsigned __int128 span = static_cast<unsigned __int128>(hi - lo) + 1;
    const int parts = static_cast<int>(std::min<unsigned __int128>(
        static_cast<unsigned __int128>(std::max(scan.threads, 1)), span));
    std::vector<qint64> from(static_cast<size_t>(parts)), to(static_cast<size_t>(parts));
    for (int t = 0; t < parts; ++t) {
        from[t] = lo + static_cast<qint64>(span * static_cast<unsigned>(t) /
                                           static_cast<unsigned>(parts));
        if (t > 0)
            to[t - 1] = from[t] - 1;
    }
    to[static_cast<size_t>(parts - 1)] = hi;

    std::vector<std::size_t> counts(static_cast<size_t>(parts)),
        offsets(static_cast<size_t>(parts));
    if (dense)
        for (int t = 0; t < parts; ++t)
            counts[t] = static_cast<std::size_t>(to[t] - from[t] + 1);
    std::atomic<bool> failed{false};
    std::size_t total = 0;
    std::exception_ptr allocation;
    std::barrier sync(parts, [&]() noexcept {
        if (failed)
            return;
        for (int t = 0; t < parts; ++t) {
            offsets[t] = total;
            total += counts[t];
        }
        try {
            scan.allocate(total);
        } catch (...) {
            allocation = std::current_exception();
            failed = true;
        }
    });

    runParts(parts, [&](int t) {
        std::optional<Database> own;
        const Database* db = &first;
        try {
            if (t > 0) {
                own.emplace(Database::openFile(scan.path));
                db = &*own;
            }
            if (!dense) {
                Statement count(*db, QStringLiteral("select count(*) from main where rowid >= ? "
                                                    "and rowid <= ?"));
                count.bind(1, from[t]);
                count.bind(2, to[t]);
                count.step();
                counts[t] = static_cast<std::size_t>(sqlite3_column_int64(count.get(), 0));
            }
        } catch (...) {
            failed = true;
            sync.arrive_and_wait();
            throw;
        }
        sync.arrive_and_wait();
        if (failed)
            return;
        try {
            const std::unique_ptr<RowSink> sink = scan.sink(t, *db, offsets[t], counts[t]);
            Statement rows(*db, QStringLiteral("select ") + scan.columns +
                                    QStringLiteral(" from main where rowid >= ? and rowid <= ? "
                                                   "order by rowid"));
            rows.bind(1, from[t]);
            rows.bind(2, to[t]);
            std::size_t pos = offsets[t];
            const std::size_t end = offsets[t] + counts[t];
            int sinceCheck = 0;
            while (rows.step()) {
                if (pos == end)
                    changed(scan.path);
                sink->row(rows.get(), pos++);
                if (++sinceCheck == kRowsBetweenChecks) {
                    sinceCheck = 0;
                    if (scan.stop.stop_requested())
                        throw Cancelled();
                    if (failed)
                        return;
                }
            }
            if (pos != end)
                changed(scan.path);
            sink->done();
        } catch (...) {
            failed = true;
            throw;
        }
    });
    if (allocation)
        std::rethrow_exception(allocation);
    if (scan.stop.stop_requested())
        throw Cancelled();
    return total;
}

} // namespace kesta::detail
