/*
 * Gives access to a SQLite survey file: it opens and reuses connections, runs statements and turns
 * engine errors into messages fit for the user. Statements pass through translateSql() and come
 * back as Snapshot objects, which hold their rows in memory and are walked with a cursor.
 * Connections are kept per thread, while results of survey statements are shared between threads
 * behind a mutex; file identity and a global epoch decide whether either may be reused.
 * SetsRecordset builds on this to find, add, change and delete rows of the sets table, collecting
 * values until update() writes them.
 */
#include "core/database.h"

#include "core/numfmt.h"
#include "core/surveyschema.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <list>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>

namespace kesta {

// Rewrites the program's statement dialect for SQLite in one pass, copying whatever needs no
// change. For example, "it's" in double quotes becomes 'it''s', and DISTINCTROW becomes DISTINCT.
// Literals and bracketed names are consumed whole, so a keyword or quote inside them is not
// mistaken for syntax.
QString translateSql(const QString& s) {
    QString out;
    out.reserve(s.size() + 8);
    const int n = s.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('"')) {
            // A double-quoted literal; "" inside stands for one double quote.
            out += QLatin1Char('\'');
            ++i;
            bool closed = false;
            for (; i < n; ++i) {
                const QChar d = s.at(i);
                if (d == QLatin1Char('"')) {
                    // A doubled quote is one character of the text, so both are consumed and the
                    // literal goes on; the output needs a single one because it is now delimited
                    // by apostrophes.
                    if (i + 1 < n && s.at(i + 1) == QLatin1Char('"')) {
                        out += QLatin1Char('"');
                        ++i;
                        continue;
                    }
                    closed = true;
                    break;
                }
                if (d == QLatin1Char('\''))
                    out += QLatin1String("''");
                else
                    out += d;
            }
            // An unterminated literal stays unterminated, so the engine refuses the statement.
            if (closed)
                out += QLatin1Char('\'');
        } else if (c == QLatin1Char('\'')) {
            // Single-quoted literals pass through unchanged.
            out += c;
            ++i;
            for (; i < n; ++i) {
                out += s.at(i);
                if (s.at(i) == QLatin1Char('\'')) {
                    // A doubled apostrophe does not end the literal, so the pair is copied
                    // together; otherwise the rest of the text would be scanned as SQL.
                    if (i + 1 < n && s.at(i + 1) == QLatin1Char('\'')) {
                        out += s.at(++i);
                        continue;
                    }
                    break;
                }
            }
        } else if (c == QLatin1Char('[')) {
            const int close = s.indexOf(QLatin1Char(']'), i);
            // Without a closing bracket the remainder is copied as it stands and the scan ends,
            // leaving the engine to judge the statement.
            if (close < 0) {
                out += s.mid(i);
                break;
            }
            out += s.mid(i, close - i + 1);
            i = close;
        } else if ((c == QLatin1Char('D') || c == QLatin1Char('d')) &&
                   (i == 0 || !s.at(i - 1).isLetterOrNumber()) &&
                   s.mid(i, 11).compare(QLatin1String("DISTINCTROW"), Qt::CaseInsensitive) == 0 &&
                   (i + 11 >= n || !s.at(i + 11).isLetterOrNumber())) {
            out += QLatin1String("DISTINCT");
            // Skips ten characters, and the loop's own increment the eleventh, which together
            // cover the word DISTINCTROW.
            i += 10;
        } else {
            out += c;
        }
    }
    return out;
}

Snapshot::Snapshot(QStringList columns, std::vector<std::vector<QVariant>> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows)) {}

void Snapshot::moveNext() {
    if (eof())
        throw Error(QStringLiteral("No current record."));
    ++m_pos;
}

int Snapshot::index(QStringView name) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (QStringView(m_columns.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw Error(QStringLiteral("Item not found in this collection: ") + name.toString());
}

// The column is looked up before the position is checked, so an unknown name is reported as such
// even when the snapshot has no rows.
QVariant Snapshot::field(QStringView name) const {
    const int i = index(name);
    if (eof())
        throw Error(QStringLiteral("No current record."));
    return m_rows[m_pos][i];
}

double Snapshot::number(QStringView name) const {
    const QVariant v = field(name);
    if (v.isNull())
        throw Error(QStringLiteral("Invalid use of Null"));
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw Error(QStringLiteral("Type mismatch"));
    return d;
}

// Null, text that is no number, and infinite or NaN values all give nullopt. An unknown column or
// a missing current row still throws, through field().
std::optional<double> Snapshot::maybeNumber(QStringView name) const {
    const QVariant v = field(name);
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// Null throws unless the caller asks for it as empty text. A double holding a whole number is
// written as an integer, so 3.0 reads as "3".
QString Snapshot::text(QStringView name, bool nullAsEmpty) const {
    const QVariant v = field(name);
    if (v.isNull()) {
        if (nullAsEmpty)
            return QString();
        throw Error(QStringLiteral("Invalid use of Null"));
    }
    if (v.typeId() == QMetaType::Double)
        if (const auto whole = wholeNumber(v.toDouble()))
            return QString::number(*whole);
    return v.toString();
}

namespace {

// Numbers the connection names. Qt registers connections by name across the whole process, so two
// threads opening files must not arrive at the same one.
std::atomic<int> g_connections{0};
// Raised by forgetSurveyFile(). Kept connections and stored results carry the epoch they were made
// under and no longer match once it has moved on.
std::atomic<std::uint64_t> g_surveyEpoch{0};

// Checks the type name of the driver's handle before casting, so a driver with another kind of
// handle gives nullptr instead of a wrong pointer.
sqlite3* rawHandle(QSqlDatabase& db) {
    QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3**>(h.data());
}

[[noreturn]] void fail(const QString& path, const QString& what) {
    throw Error(QStringLiteral("The database %1 %2").arg(path, what));
}

/// A file without write permission is opened read-only even where the system would let us
/// write (as root), so that a protected file is never changed.
bool readOnlyFile(const QFileInfo& fi) {
    return !fi.isWritable() ||
           !(fi.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

/// The checks of every opening: the file is there and can be read.
QFileInfo checkedFile(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists())
        fail(path, QStringLiteral("cannot be found."));
    if (!fi.isFile() || !fi.isReadable())
        fail(path, QStringLiteral("cannot be read."));
    return fi;
}

} // namespace

// Tells apart files that have had the same path, by device, inode and birth time; the birth time
// helps when an inode number is reused. Writing to a file in place does not change its identity.
// If stat fails, only the canonical path is returned, and an unknown birth time counts as 0.
QString fileIdentity(const QString& path) {
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    struct stat s {};
    if (::stat(QFile::encodeName(canonical).constData(), &s) != 0)
        return canonical;
    const QDateTime born = fi.birthTime();
    return QStringLiteral("%1:%2:%3:")
               .arg(s.st_dev)
               .arg(s.st_ino)
               .arg(born.isValid() ? born.toMSecsSinceEpoch() : 0) +
           canonical;
}

/// One SQLite connection through Qt's driver, closed and removed with its last Database.
struct Database::Connection {
    QString path;
    QString name;
    QSqlDatabase db;
    sqlite3* raw = nullptr;
    bool readOnly = false;
    bool tablesFound = false; // both tables were there when this connection first looked
    ~Connection() {
        if (name.isEmpty())
            return;
        db.close();
        // Qt wants no QSqlDatabase copy left when a connection is removed, so the member is
        // replaced by an empty one before removeDatabase().
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

namespace {

/// The connections kept on one thread, the most recently used first.
struct Kept {
    // The path finds an entry; identity, epoch and readOnly must then all match before open()
    // reuses its connection.
    struct Entry {
        QString path, identity;
        std::uint64_t epoch = 0;
        bool readOnly = false;
        std::shared_ptr<Database::Connection> connection;
    };
    std::vector<Entry> entries;
};

// A few databases at most: the program has one; tests and tools open others now and then.
constexpr size_t kKeptPerThread = 4;

Kept& kept() {
    // One list per thread, because a Qt SQL connection may be used only on the thread that created
    // it.
    thread_local Kept k;
    return k;
}

/// Results of statements over the survey table, by file and statement text.
struct SurveyResults {
    std::mutex mutex;
    struct Entry {
        QString key;
        Snapshot result;
    };
    std::list<Entry> entries; // the most recently used first
};

constexpr size_t kSurveyResults = 64;

SurveyResults& surveyResults() {
    static SurveyResults r;
    return r;
}

} // namespace

Database Database::open(const Context& ctx) {
    return open(ctx.databasePath());
}

// Reuses this thread's connection to the path if the file, epoch and permissions are still the
// same, and otherwise opens a new one. The file is checked on every call, so one that has vanished
// is reported even while a connection to it is kept.
Database Database::open(const QString& path) {
    const QFileInfo fi = checkedFile(path);
    const bool readOnly = readOnlyFile(fi);
    const QString identity = fileIdentity(path);
    const std::uint64_t epoch = g_surveyEpoch;
    Kept& k = kept();
    std::shared_ptr<Connection> c;
    for (auto it = k.entries.begin(); it != k.entries.end(); ++it) {
        if (it->path != path)
            continue;
        if (it->identity == identity && it->epoch == epoch && it->readOnly == readOnly) {
            c = it->connection;
            // Moves the entry found to the front and keeps the order of the rest: with A, B, C
            // kept and C wanted, the list becomes C, A, B. The connection is copied out
            // beforehand, since the iterator then refers to another entry.
            std::rotate(k.entries.begin(), it, it + 1);
        } else {
            k.entries.erase(it); // another file under the name, or other permissions
        }
        // Leaving here is required after the erase, which invalidates the iterator. It also loses
        // nothing: a stale entry is removed before a new one goes in, so a path has at most one.
        break;
    }
    if (!c) {
        Database fresh = openFile(path);
        c = fresh.m_c;
        k.entries.insert(k.entries.begin(), {path, identity, epoch, readOnly, c});
        // The fifth entry pushes out the least recently used. Its connection closes only when no
        // Database object shares it any longer.
        if (k.entries.size() > kKeptPerThread)
            k.entries.pop_back();
    }
    Database d(c);
    // A kept connection is to the same file as when it first found both tables; a table that
    // went since then fails the statement that reads it, with its name.
    if (!c->tablesFound) {
        // If a table is missing this throws before the flag is set, so the next open looks again
        // although the connection is already kept.
        d.requireTables();
        c->tablesFound = true;
    }
    requireSurveyNumbers(d);
    return d;
}

// Clears the calling thread's list only. Other threads drop an outdated connection when they next
// open the same path and find its identity or epoch changed.
void Database::forgetConnections() {
    kept().entries.clear();
}

void Database::forgetSurveyResults() {
    SurveyResults& r = surveyResults();
    std::lock_guard lock(r.mutex);
    r.entries.clear();
}

// Raising the epoch also outdates connections kept by other threads, which cannot be reached from
// here. A survey query still running stores its result under the old epoch, where later lookups do
// not find it.
void Database::forgetSurveyFile() {
    ++g_surveyEpoch;
    forgetSurveyResults();
}

std::uint64_t Database::surveyEpoch() {
    return g_surveyEpoch;
}

// Names one missing table in the message: main if that is absent, even when both are, and sets
// otherwise.
void Database::requireTables() const {
    Snapshot s = snapshot(QStringLiteral("select lower(name) as t from sqlite_master where "
                                         "type = 'table' and lower(name) in ('main', 'sets')"));
    bool hasMain = false, hasSets = false;
    for (; !s.eof(); s.moveNext()) {
        hasMain = hasMain || s.text(u"t") == QLatin1String("main");
        hasSets = hasSets || s.text(u"t") == QLatin1String("sets");
    }
    if (!hasMain || !hasSets)
        fail(path(), QStringLiteral("is not a survey database: it has no table %1.")
                         .arg(hasMain ? QStringLiteral("sets") : QStringLiteral("main")));
}

void Database::requireTable(const QString& table) const {
    const Snapshot s = snapshot(QStringLiteral("select count(*) as n from sqlite_master where "
                                               "type = 'table' and lower(name) = lower(?)"),
                                {table});
    if (s.number(u"n") == 0)
        fail(path(), QStringLiteral("is not a survey database: it has no table %1.").arg(table));
}

// Opens a new connection without consulting the kept ones or checking for survey tables. A failure
// on the way throws, and the connection is then closed and unregistered by its destructor.
Database Database::openFile(const QString& path) {
    const QFileInfo fi = checkedFile(path);
    const bool readOnly = readOnlyFile(fi);
    auto c = std::make_shared<Connection>();
    c->path = path;
    c->readOnly = readOnly;
    c->name = QStringLiteral("kesta-%1").arg(++g_connections);
    c->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c->name);
    // A URI with mode=rw (or ro) never creates a missing file, even when it vanished after the
    // check above.
    c->db.setDatabaseName(QStringLiteral("file:") +
                          QString::fromLatin1(QUrl::toPercentEncoding(path, "/")) +
                          (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
    c->db.setConnectOptions(readOnly
                                ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000;QSQLITE_OPEN_URI;"
                                                 "QSQLITE_OPEN_READONLY")
                                : QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000;QSQLITE_OPEN_URI"));
    if (!c->db.open())
        fail(path, QStringLiteral("cannot be opened: ") + c->db.lastError().driverText());
    sqlite3* raw = rawHandle(c->db);
    if (!raw)
        fail(path, QStringLiteral("cannot be opened: the SQLite driver gives no handle."));
    c->raw = raw;
    // Double-quoted words are literals only after translateSql; never names by accident.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // The pointer c is empty from here on, so the code below goes through d. The query declared
    // next is destroyed before d and so does not outlive its connection.
    Database d(std::move(c));
    // Reading the schema finds a file that is no database, or one that is locked.
    QSqlQuery q(d.m_c->db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select count(*) from sqlite_master")))
        d.raise(q.lastError());
    return d;
}

QString Database::path() const {
    return m_c ? m_c->path : QString();
}

bool Database::readOnly() const {
    return m_c && m_c->readOnly;
}

QSqlDatabase& Database::handle() {
    return m_c->db;
}

sqlite3* Database::sqlite() const {
    return m_c ? m_c->raw : nullptr;
}

// Qt passes the engine's code as text, which is converted for the switch in the main overload. The
// database's own wording is preferred, since that overload looks at how the text begins.
void Database::raise(const QSqlError& e) const {
    raise(e.nativeErrorCode().toInt(), e.databaseText().isEmpty() ? e.text() : e.databaseText());
}

void Database::raiseLast() const {
    raise(sqlite3_extended_errcode(sqlite()), QString::fromUtf8(sqlite3_errmsg(sqlite())));
}

void Database::raise(int nativeCode, const QString& text) const {
    const QString m_path = path();
    // The low byte is the primary result code; extended codes add detail above it.
    // SQLITE_IOERR_READ, for instance, is 266, and 266 & 0xff gives 10, which is SQLITE_IOERR.
    const int code = nativeCode & 0xff;
    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // Thrown as a type of its own, so a caller can tell a lock, which may pass, from other
        // failures.
        throw DatabaseLocked(
            QStringLiteral(
                "The database %1 is locked by another program; try again when it is done.")
                .arg(m_path));
    case SQLITE_READONLY:
        // No break is needed after this or the cases below: fail() does not return.
        fail(m_path, QStringLiteral("is read-only; the change cannot be saved."));
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        fail(m_path, QStringLiteral("cannot be changed or read: ") + text);
    case SQLITE_NOTADB:
        fail(m_path, QStringLiteral("is not a database."));
    case SQLITE_CORRUPT:
        fail(m_path, QStringLiteral("is damaged: ") + text);
    case SQLITE_FULL:
        fail(m_path, QStringLiteral("cannot grow: the disk is full."));
    case SQLITE_IOERR:
        fail(m_path, QStringLiteral("cannot be read or written: ") + text);
    default:
        break;
    }
    if (text.startsWith(QLatin1String("no such column")) ||
        text.startsWith(QLatin1String("no such table")))
        fail(m_path, QStringLiteral("lacks something the program reads (%1).").arg(text));
    throw Error(text);
}

Database::~Database() = default;

// Runs a statement and copies the whole result into memory, so the Snapshot stays usable after the
// query is gone. Parameters are bound by position to the question marks, in order.
Snapshot Database::snapshot(const QString& statement, const QVariantList& params) const {
    QSqlQuery q(m_c->db);
    q.setForwardOnly(true);
    if (!q.prepare(translateSql(statement)))
        raise(q.lastError());
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params.at(i));
    if (!q.exec())
        raise(q.lastError());
    const QSqlRecord rec = q.record();
    QStringList cols;
    const int n = rec.count();
    cols.reserve(n);
    for (int i = 0; i < n; ++i)
        cols << rec.fieldName(i);
    std::vector<std::vector<QVariant>> rows;
    while (q.next()) {
        std::vector<QVariant> row(n);
        // Null fields keep the default QVariant, which answers isNull(); the readers of Snapshot
        // rely on that.
        for (int i = 0; i < n; ++i)
            if (!q.isNull(i))
                row[i] = q.value(i);
        rows.push_back(std::move(row));
    }
    // next() returns false both at the end of the rows and on an error, so this check keeps a
    // broken read from passing as a short result.
    if (q.lastError().isValid())
        raise(q.lastError());
    return Snapshot(std::move(cols), std::move(rows));
}

// Returns a stored result when the same statement text has already run against the same file in
// the same epoch. Changes made to the file in place do not alter the key, so forgetSurveyResults()
// or forgetSurveyFile() has to be called for them to be seen.
Snapshot Database::surveySnapshot(const QString& statement) const {
    // The key is built before the query runs, so a result that was being read while the epoch
    // changed is filed under the old one.
    const QString key = fileIdentity(path()) + QLatin1Char(':') + QString::number(g_surveyEpoch) +
                        QLatin1Char('\n') + statement;
    SurveyResults& r = surveyResults();
    {
        // The lock covers the lookup but not the query below, so a slow statement does not hold up
        // other threads that want stored results.
        std::lock_guard lock(r.mutex);
        for (auto it = r.entries.begin(); it != r.entries.end(); ++it)
            if (it->key == key) {
                // Relinks the entry at the front without copying it, which keeps the list in order
                // of use for the eviction below.
                r.entries.splice(r.entries.begin(), r.entries, it);
                Snapshot s = it->result;
                // The caller gets a copy with its cursor on the first row, so walking it leaves
                // the stored result and other callers' copies alone.
                s.moveFirst();
                return s;
            }
    }
    Snapshot s = snapshot(statement);
    std::lock_guard lock(r.mutex);
    // Another thread may have run and stored the same statement while the lock was released;
    // checking again avoids a duplicate entry.
    if (std::none_of(r.entries.begin(), r.entries.end(),
                     [&](const SurveyResults::Entry& e) { return e.key == key; })) {
        r.entries.push_front({key, s});
        if (r.entries.size() > kSurveyResults)
            r.entries.pop_back();
    }
    return s;
}

int Database::exec(const QString& statement, const QVariantList& params) const {
    QSqlQuery q(m_c->db);
    if (!q.prepare(translateSql(statement)))
        raise(q.lastError());
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params.at(i));
    if (!q.exec())
        raise(q.lastError());
    return q.numRowsAffected();
}

// IMMEDIATE takes the write lock at the start, so a conflict with another writer shows up here, as
// DatabaseLocked once the busy timeout has passed, and not halfway through the changes.
void Database::begin() const {
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}
void Database::commit() const {
    exec(QStringLiteral("COMMIT"));
}
void Database::rollback() const {
    exec(QStringLiteral("ROLLBACK"));
}

// Compares under the column's own collation but puts an exact match first, then the lowest rowid.
// If that collation ignores case and the rows are "Heat" (1) and "heat" (2), a search for "heat"
// finds row 2. The name is passed twice because it is bound in both places.
bool SetsRecordset::findFirst(const QString& name) {
    const Snapshot s =
        m_db.snapshot(QStringLiteral("Select rowid from sets where [setname] = ? "
                                     "order by ([setname] = ? collate binary) desc, rowid limit 1"),
                      {name, name});
    // A rowid of -1 stands for no current record; edit(), update() and deleteCurrent() test for
    // it.
    m_rowid = s.recordCount() ? s.field(u"rowid").toLongLong() : -1;
    return m_rowid >= 0;
}

bool SetsRecordset::findExact(const QString& name) {
    const Snapshot s = m_db.snapshot(
        QStringLiteral(
            "Select rowid from sets where [setname] = ? collate binary order by rowid limit 1"),
        {name});
    m_rowid = s.recordCount() ? s.field(u"rowid").toLongLong() : -1;
    return m_rowid >= 0;
}

bool SetsRecordset::findRow(qint64 rowid) {
    const Snapshot s =
        m_db.snapshot(QStringLiteral("Select rowid from sets where rowid = ?"), {rowid});
    m_rowid = s.recordCount() ? rowid : -1;
    return m_rowid >= 0;
}

// Starts collecting values for a new row. Nothing is written until update(), and the current
// record stays the same until then.
void SetsRecordset::addNew() {
    m_adding = true;
    m_values.clear();
}

void SetsRecordset::edit() {
    if (m_rowid < 0)
        throw Error(QStringLiteral("No current record."));
    m_adding = false;
    m_values.clear();
}

// Reads the column list once per recordset and then answers from it. Only a declared type
// containing TEXT counts as text; other types, or none, are treated as numbers. The reference
// returned points into that list.
const SetsRecordset::ColumnType& SetsRecordset::columnType(const QString& column) {
    if (m_types.empty()) {
        const Snapshot s =
            m_db.snapshot(QStringLiteral("select name, type from pragma_table_info('sets')"));
        for (Snapshot r = s; !r.eof(); r.moveNext())
            m_types.push_back(
                {r.text(u"name"),
                 r.text(u"type", true).contains(QLatin1String("TEXT"), Qt::CaseInsensitive)});
    }
    for (const ColumnType& t : m_types)
        if (t.name.compare(column, Qt::CaseInsensitive) == 0)
            return t;
    throw Error(QStringLiteral("Item not found in this collection: ") + column);
}

// Collects a value for update(), converted to suit the column. Null is kept as null for either
// kind. In a number column empty text becomes 0, and text that readNumber() refuses throws,
// leaving the values collected so far unchanged.
void SetsRecordset::setValue(const QString& column, const QVariant& value) {
    const ColumnType& type = columnType(column);
    QVariant stored = value;
    if (value.isNull() || !value.isValid()) {
        stored = QVariant();
    } else if (!type.text) {
        // Number columns take the texts of the panel and grids: grouped digits, and the empty
        // text that "#,##" shows for zero.
        if (value.typeId() == QMetaType::QString) {
            const QString t = value.toString().trimmed();
            if (t.isEmpty()) {
                stored = 0.0;
            } else if (const auto d = readNumber(t)) {
                stored = *d;
            } else {
                throw Error(QStringLiteral("Data type conversion error: the column %1 takes a "
                                           "number, not \"%2\".")
                                .arg(type.name, value.toString()));
            }
        } else {
            bool ok = false;
            stored = value.toDouble(&ok);
            if (!ok)
                throw Error(QStringLiteral("Data type conversion error: the column %1 takes a "
                                           "number.")
                                .arg(type.name));
        }
    } else if (value.typeId() == QMetaType::Double) {
        // A whole number written to a text column reads back as "1", not "1.0".
        if (const auto whole = wholeNumber(value.toDouble()))
            stored = QString::number(*whole);
    }
    // Setting a column again replaces its earlier value, so a column appears once in the
    // statement. The schema's spelling is used, whatever case the caller wrote.
    for (auto& [c, v] : m_values)
        if (c.compare(type.name, Qt::CaseInsensitive) == 0) {
            v = stored;
            return;
        }
    m_values.emplace_back(type.name, stored);
}

// Writes the collected values as one insert or update: columns a and b give "insert into sets
// ([a], [b]) values (?, ?)" or "update sets set [a] = ?, [b] = ? where rowid = ?". With nothing
// collected it returns without writing, even after addNew().
void SetsRecordset::update() {
    if (m_values.empty())
        return;
    QString sql;
    QVariantList params;
    if (m_adding) {
        QStringList cols, marks;
        for (const auto& [c, v] : m_values) {
            cols << QLatin1Char('[') + c + QLatin1Char(']');
            marks << QStringLiteral("?");
            params << v;
        }
        sql = QStringLiteral("insert into sets (") + cols.join(QStringLiteral(", ")) +
              QStringLiteral(") values (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    } else {
        if (m_rowid < 0)
            throw Error(QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
        QStringList sets;
        for (const auto& [c, v] : m_values) {
            sets << QLatin1Char('[') + c + QStringLiteral("] = ?");
            params << v;
        }
        // Goes in last because the rowid's question mark comes after those of the columns and
        // binding is by position.
        params << m_rowid;
        sql = QStringLiteral("update sets set ") + sets.join(QStringLiteral(", ")) +
              QStringLiteral(" where rowid = ?");
    }
    // If this throws, the values and the mode are still in place, so update() can be called again,
    // for instance once a lock is gone.
    m_db.exec(sql, params);
    if (m_adding)
        m_rowid = m_db.snapshot(QStringLiteral("Select last_insert_rowid() as [row]"))
                      .field(u"row")
                      .toLongLong();
    m_values.clear();
    m_adding = false;
}

void SetsRecordset::deleteCurrent() {
    if (m_rowid < 0)
        throw Error(QStringLiteral("No current record."));
    m_db.exec(QStringLiteral("delete from sets where rowid = ?"), {m_rowid});
    // With no current record left, a second delete or an edit() throws until another row is found
    // or added.
    m_rowid = -1;
}

} // namespace kesta
