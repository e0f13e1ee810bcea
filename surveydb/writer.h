#pragma once
// Writes a survey database file: the table `main` row by row, and the empty table `sets`.

#include "schema.h"

#include <QString>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kesta::surveydb {

using Cell = std::variant<std::monostate, long long, double, std::string>; // monostate: Null
using Row = std::vector<Cell>; // one value for each column of kMain, in its order

class Writer {
public:
    /// Creates the database file at `path`, which must not exist yet.
    explicit Writer(const QString& path);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void add(const Row& row);
    /// Commits the rows, adds the empty `sets` table, and closes the file.
    void finish();

private:
    [[noreturn]] void fail(const char* what) const;
    void run(const std::string& sql);
    QString m_path;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
};

} // namespace kesta::surveydb
