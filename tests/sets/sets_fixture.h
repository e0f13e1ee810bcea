#pragma once
// A small survey database for the stored-set suites: a `main` with the columns the aggregate
// statement sums, and a `sets` table with every column the program writes.

#include "core/database.h"
#include "sets/record.h"
#include "support/fixture.h"

#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <utility>

namespace kesta::test {

inline const char* const kMainColumns[] = {
    "elbtu5", "ngbtu5", "fkbtu5",  "stbtu5",  "hwbtu5",  "mfbtu5", "sqft5",  "nwker5",
    "adjwt5", "n",      "bulbsf",  "bulbs",   "fluorsf", "fluors", "cflrsf", "cflrs",
    "hidsf",  "hids",   "otltsf",  "otlts",   "elExp",   "ngExp",  "fkExp",  "stExp",
    "hwExp",  "PBA5",   "region5", "yrconc5", "owner5",  "sqftc5"};

/// Creates `path` with a few records in `main` and an empty `sets`.
inline void makeSetsDatabase(const QString& path) {
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot create " + path.toStdString());
    }
    Database db = Database::openFile(path);
    QString cols;
    for (const char* c : kMainColumns)
        cols += (cols.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1Char('[') +
                QLatin1String(c) + QStringLiteral("] REAL");
    db.exec(QStringLiteral("create table main (") + cols + QLatin1Char(')'));
    for (int r = 1; r <= 3; ++r) {
        QStringList v;
        for (size_t i = 0; i < std::size(kMainColumns); ++i)
            v << QString::number(r * 1000 + static_cast<int>(i));
        db.exec(QStringLiteral("insert into main values (") + v.join(QLatin1Char(',')) +
                QLatin1Char(')'));
    }
    db.exec(setsTableSchema());
}

/// A stored value written in a test: a number or a text.
struct Stored {
    Stored(double d) : value(d) {}
    Stored(QVariant v) : value(std::move(v)) {} // QVariant() for no value
    Stored(const char* s) : value(QString::fromUtf8(s)) {}
    QVariant value;
};
using Values = std::vector<std::pair<const char*, Stored>>;
using Texts = std::vector<std::pair<const char*, const char*>>;

/// Adds one row to `sets`: every any box ticked unless `values` says otherwise.
inline void insertSet(const QString& path, const QString& name, const Values& values = {}) {
    std::map<QString, QVariant> row;
    for (const CriteriaColumn& c : criteriaColumns())
        row[QLatin1String(c.column)] =
            groupDef(c.group).kind == GroupKind::FuelUse ? QStringLiteral("") : QStringLiteral("0");
    row[QStringLiteral("fuel")] = QStringLiteral("1");
    for (const ResultsColumn& c : resultsColumns())
        row[QLatin1String(c.column)] = 1.0;
    for (const auto& [k, v] : values)
        row[QString::fromLatin1(k)] = v.value;
    row[QStringLiteral("setname")] = name;
    QStringList cols, marks;
    QVariantList params;
    for (const auto& [k, v] : row) {
        cols << QLatin1Char('[') + k + QLatin1Char(']');
        marks << QStringLiteral("?");
        params << v;
    }
    Database db = Database::openFile(path);
    db.exec(QStringLiteral("insert into sets (") + cols.join(QLatin1Char(',')) +
                QStringLiteral(") values (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
            params);
}

/// A program folder whose database is the small one above.
struct SetsProgram : Program {
    SetsProgram() : Program(QString()) { makeSetsDatabase(db()); }
    QString db() const { return folder.file(QStringLiteral("kesta.mdb")); }
    Snapshot rows(const QString& where = QString(), const QVariantList& params = {}) const {
        Database d = Database::openFile(db());
        return d.snapshot(QStringLiteral("Select * from sets ") + where, params);
    }
    int count() const { return rows().recordCount(); }
    /// The row named `name` (letter case ignored); fails the test when there is none.
    Snapshot row(const QString& name) const {
        Snapshot s = rows(QStringLiteral("where [setname] = ?"), {name});
        EXPECT_EQ(s.recordCount(), 1) << name.toStdString();
        return s;
    }
    QStringList prompts(const QString& kind = QString()) const {
        QStringList out;
        for (const auto& p : user.prompts)
            if (kind.isEmpty() || p.kind == kind)
                out << p.title;
        return out;
    }
};

/// Writes the panel and grid texts that Show New Set would leave for a set.
inline void showTexts(MainState& st, const Texts& texts) {
    for (const ResultsColumn& c : resultsColumns()) {
        QString t;
        for (const auto& [k, v] : texts)
            if (qstrcmp(k, c.column) == 0)
                t = QString::fromUtf8(v);
        if (c.grid < 0)
            st.setPanel(c.box, t);
        else
            st.grid(c.grid).setCell(c.row, c.col, t);
    }
}

} // namespace kesta::test
