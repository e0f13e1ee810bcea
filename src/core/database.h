#pragma once
// The database engine layer over SQLite: connections opened by relative name in the program's
// folder, read-only snapshots, an updatable set over `sets`. Statements keep the spelling the
// routines give them (double-quoted text literals, bracketed names) and are translated here.

#include "core/context.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace kesta {

/// Translates a statement from the program's dialect to SQLite's: a double-quoted text literal
/// (doubled quotes inside) becomes a single-quoted one, DISTINCTROW becomes DISTINCT.
QString translateSql(const QString& statement);

/// A read-only, static result set: all rows materialised, exact count.
class Snapshot {
public:
    Snapshot() = default;
    Snapshot(QStringList columns, std::vector<std::vector<QVariant>> rows);

    int recordCount() const { return static_cast<int>(m_rows.size()); }
    bool eof() const { return m_pos >= recordCount(); }
    void moveFirst() { m_pos = 0; }
    void moveNext();
    void moveLast() { m_pos = recordCount() > 0 ? recordCount() - 1 : 0; }
    int position() const { return m_pos; }
    const QStringList& columns() const { return m_columns; }

    /// The value of a column of the current row, by name or alias regardless of letter case.
    /// Null is a null QVariant. Throws Error for an unknown name or when there is no current row.
    QVariant field(QStringView name) const;
    bool isNull(QStringView name) const { return field(name).isNull(); }
    /// The value as a number; Null or a text that is no number throws Error ("Invalid use of
    /// Null").
    double number(QStringView name) const;
    /// The value as a number, or nullopt for Null and for a value that is no finite number.
    std::optional<double> maybeNumber(QStringView name) const;
    /// The value as text; Null throws Error unless `nullAsEmpty`.
    QString text(QStringView name, bool nullAsEmpty = false) const;

private:
    int index(QStringView name) const;
    QStringList m_columns;
    std::vector<std::vector<QVariant>> m_rows;
    int m_pos = 0;
};

/// Who a database file is: its device, inode and birth with its canonical path, so that a file
/// put in the place of another under the same name is another file, while the stores that
/// change a file's contents, time and size leave it the same one.
QString fileIdentity(const QString& path);

/// A database that a writer keeps locked (another connection's commit, which lasts as long as
/// the disk takes to sync) for longer than a connection waits. Trying again later may succeed.
class DatabaseLocked final : public Error {
public:
    using Error::Error;
};

/// One connection to the survey database.
class Database {
public:
    /// Opens `kesta.mdb` in the program's folder. A file that is missing, is not a database,
    /// lacks the tables the program reads, holds text where the program reads numbers
    /// (surveyschema.h) or is locked throws Error naming the file and the problem. Opening
    /// never creates a file and never writes to one.
    ///
    /// The routines open the database at every step; a connection is kept for the run on
    /// each thread and handed out again while the file at the path is the same file with the
    /// same permissions (a fresh connection costs more than a Show New Set's other steps).
    /// The file's checks are made at every opening all the same.
    static Database open(const Context& ctx);
    /// open() of the survey database at `path`, from any thread.
    static Database open(const QString& path);
    /// Opens any database file, as open() does, without asking for the program's tables (a
    /// statement that needs a missing table or column throws Error naming the file). Always
    /// a fresh connection of its own.
    static Database openFile(const QString& path);
    /// Throws Error naming the file when the table `main` or `sets` is missing.
    void requireTables() const;
    /// Throws Error naming the file, as requireTables() does, when the table is missing.
    void requireTable(const QString& table) const;
    Database(Database&&) noexcept = default;
    Database& operator=(Database&&) noexcept = default;
    ~Database();

    /// Runs one SELECT (program dialect) with optional bound parameters (`?`).
    Snapshot snapshot(const QString& statement, const QVariantList& params = {}) const;
    /// Runs one SELECT that reads the survey table `main` and nothing else. The program never
    /// changes that table, so the result of a statement already run on this file during the
    /// run is given again without running it; any thread may share those results.
    Snapshot surveySnapshot(const QString& statement) const;
    /// Runs one statement that changes data; returns the number of rows changed.
    int exec(const QString& statement, const QVariantList& params = {}) const;

    void begin() const;
    void commit() const;
    void rollback() const;

    QString path() const;
    /// True when the file has no write permission: it is read, and every change fails.
    bool readOnly() const;
    QSqlDatabase& handle();
    /// The connection's SQLite handle, for readers that step statements themselves. It belongs
    /// to the thread that opened the connection, as the connection does.
    sqlite3* sqlite() const;
    /// Throws the error of the last failed SQLite call on sqlite() as a failed statement would.
    [[noreturn]] void raiseLast() const;

    /// For tests and benchmarks: drops the connections kept on this thread, so that the next
    /// opening starts afresh.
    static void forgetConnections();
    /// The survey file changed outside the program: the connections kept on every thread are
    /// dropped at their next opening, the survey table's results kept and the checks made of
    /// the file are forgotten.
    static void forgetSurveyFile();
    /// One more with every forgetSurveyFile(): what else is kept of the survey table is kept
    /// against it.
    static std::uint64_t surveyEpoch();
    /// For tests and benchmarks: drops the survey table's results kept, so that every statement
    /// runs again.
    static void forgetSurveyResults();

    /// One SQLite connection, shared by the Database objects that hand it out.
    struct Connection;

private:
    Database() = default;
    explicit Database(std::shared_ptr<Connection> c) : m_c(std::move(c)) {}
    /// Throws the error of a failed statement; problems of the file name the file.
    [[noreturn]] void raise(const QSqlError& e) const;
    [[noreturn]] void raise(int code, const QString& text) const;
    std::shared_ptr<Connection> m_c;
};

/// An all-or-nothing change: rolled back unless committed.
class Transaction {
public:
    explicit Transaction(const Database& db) : m_db(db) { db.begin(); }
    ~Transaction() {
        if (!m_done) {
            try {
                m_db.rollback();
            } catch (...) {
            }
        }
    }
    void commit() {
        m_db.commit();
        m_done = true;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    const Database& m_db;
    bool m_done = false;
};

/// The updatable set over the table `sets`, found by `setname` (compared without regard to
/// letter case) or by row identity. Names are always bound as parameters.
class SetsRecordset {
public:
    explicit SetsRecordset(Database& db) : m_db(db) {}
    /// Looks up the row whose setname is exactly `name`, else the first whose setname equals it
    /// without regard to letter case; returns false (NoMatch) when none.
    bool findFirst(const QString& name);
    /// Looks up the row whose setname is exactly `name`, letter case included.
    bool findExact(const QString& name);
    /// Looks up the row of identity `rowid`.
    bool findRow(qint64 rowid);
    bool noMatch() const { return m_rowid < 0; }
    /// The row found last, or the row the last update() saved; -1 when none.
    qint64 row() const { return m_rowid; }
    void addNew();
    void edit(); // the row found last
    /// Converts the value to the column's type: a text written to a number column is read as
    /// the screen shows numbers (grouped digits; the empty text is 0); a text that is no number
    /// throws Error and leaves the column as it was. An unknown column throws Error.
    void setValue(const QString& column, const QVariant& value);
    /// Saves the new or edited row in one statement; the saved row becomes the current one.
    void update();
    /// Removes the row found last.
    void deleteCurrent();

private:
    struct ColumnType {
        QString name;
        bool text = false;
    };
    const ColumnType& columnType(const QString& column);
    Database& m_db;
    std::vector<ColumnType> m_types;
    qint64 m_rowid = -1;
    bool m_adding = false;
    std::vector<std::pair<QString, QVariant>> m_values;
};

} // namespace kesta
