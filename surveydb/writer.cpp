/*
 * Creates a new SQLite file and fills its table `main` row by row through one prepared insert. The
 * constructor opens a transaction that stays open across the calls of `add`, and `finish` commits
 * it, so the rows last only if `finish` is reached. Failed SQLite calls end in `fail`, which
 * throws with SQLite's own message. No `add` may follow `finish`, which gives up the statement and
 * the connection.
 */
#include "writer.h"

#include "sets/record.h"

#include <QFile>
#include <sqlite3.h>
#include <stdexcept>

namespace kesta::surveydb {

namespace {
const char* sqlType(Type t) {
    switch (t) {
    case Type::Text:
        return "TEXT";
    case Type::Integer:
        return "INTEGER";
    case Type::Real:
        return "REAL";
    }
    return "";
}
} // namespace

Writer::Writer(const QString& path) : m_path(path) {
    if (QFile::exists(path))
        throw std::runtime_error("the file " + path.toStdString() + " exists already");
    const QByteArray name = path.toUtf8();
    if (sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        fail("cannot be created");
    // The default rollback journal: a crash of the program leaves a journal that the next
    // opening rolls back, and an idle database is one file that read-only media can hold.
    run("pragma journal_mode = delete");
    // Must come before the first table: a page size no longer applies once the file has content.
    run("pragma page_size = 4096");
    std::string create = "create table main (";
    std::string insert = "insert into main values (";
    for (int i = 0; i < kMainCount; ++i) {
        // Both texts grow in `kMain` order, starting "n INTEGER, adjwt5 REAL" and "?, ?", so
        // placeholder i + 1 belongs to column i.
        create += (i ? ", " : "") + std::string(kMain[i].name) + " " + sqlType(kMain[i].type);
        insert += i ? ", ?" : "?";
    }
    // Strict: a number column can hold nothing but numbers, so the program need not read the
    // table to know it (core/surveyschema.h).
    run(create + ") strict");
    run("begin");
    if (sqlite3_prepare_v2(m_db, (insert + ")").c_str(), -1, &m_insert, nullptr) != SQLITE_OK)
        fail("cannot be written");
}

// After `finish` both pointers are null and these calls do nothing; before it, closing rolls the
// open transaction back.
Writer::~Writer() {
    sqlite3_finalize(m_insert);
    sqlite3_close(m_db);
}

void Writer::fail(const char* what) const {
    std::string text = "the database " + m_path.toStdString() + " " + what;
    if (m_db)
        text += std::string(": ") + sqlite3_errmsg(m_db);
    throw std::runtime_error(text);
}

void Writer::run(const std::string& sql) {
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail("cannot be written");
}

void Writer::add(const Row& row) {
    for (int i = 0; i < kMainCount; ++i) {
        const Cell& c = row[i];
        int rc = SQLITE_OK;
        // A cell holding none of the three types is stored as null.
        if (const auto* v = std::get_if<long long>(&c))
            rc = sqlite3_bind_int64(m_insert, i + 1, *v);
        else if (const auto* d = std::get_if<double>(&c))
            rc = sqlite3_bind_double(m_insert, i + 1, *d);
        else if (const auto* s = std::get_if<std::string>(&c))
            rc = sqlite3_bind_text(m_insert, i + 1, s->data(), static_cast<int>(s->size()),
                                   SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_null(m_insert, i + 1);
        if (rc != SQLITE_OK)
            fail("cannot be written");
    }
    if (sqlite3_step(m_insert) != SQLITE_DONE)
        fail("cannot be written");
    // A reset keeps old bindings, but the loop rebinds each column, so no value carries over.
    sqlite3_reset(m_insert);
}

void Writer::finish() {
    run("commit");
    run(setsTableSchema().toStdString());
    // SQLite refuses to close a connection that still has a live statement.
    sqlite3_finalize(m_insert);
    m_insert = nullptr;
    if (sqlite3_close(m_db) != SQLITE_OK)
        fail("cannot be closed");
    m_db = nullptr;
}

} // namespace kesta::surveydb
