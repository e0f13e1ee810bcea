/*
 * Writes a SQLite file with an empty `sets` table and a `main` table of 80 survey records. One
 * column list shapes both the table and its insert, and the value helpers fill positions in that
 * same order, so a change of order touches all of them. Two named connections are used in turn:
 * one reads a table definition from the bundled database, the other creates the new file. A
 * failing create or insert ends the call with a runtime_error.
 */
#pragma once
// A small survey database whose sums can be worked out by hand, for the results tests.
//
// Activities (PBA5) and their records:
//   "02" Office          20 records; the first holds every value of the set, the others only n.
//   "06" Food Sales       1 record
//   "15" Food Service    19 records
//   "08" Health Care     20 records
//   "17" Lodging         20 records without workers and without district hot water (Null)
//   "20" Parking Garage   no record

#include "support/fixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

namespace kesta::test {

// Helpers reach into this order by index: 0 is n, 3 nwker5, 8 hwbtu5 and 14 hwexp. A column added
// in the middle shifts those without a compile error.
inline const QStringList kMainColumns = {
    QStringLiteral("n"),       QStringLiteral("adjwt5"), QStringLiteral("sqft5"),
    QStringLiteral("nwker5"),  QStringLiteral("elbtu5"), QStringLiteral("ngbtu5"),
    QStringLiteral("fkbtu5"),  QStringLiteral("stbtu5"), QStringLiteral("hwbtu5"),
    QStringLiteral("mfbtu5"),  QStringLiteral("elexp"),  QStringLiteral("ngexp"),
    QStringLiteral("fkexp"),   QStringLiteral("stexp"),  QStringLiteral("hwexp"),
    QStringLiteral("bulbs"),   QStringLiteral("bulbsf"), QStringLiteral("fluors"),
    QStringLiteral("fluorsf"), QStringLiteral("cflrs"),  QStringLiteral("cflrsf"),
    QStringLiteral("hids"),    QStringLiteral("hidsf"),  QStringLiteral("otlts"),
    QStringLiteral("otltsf"),
};

struct FixtureRecord {
    const char* pba;
    QVariantList values; // in the order of kMainColumns; a null QVariant is Null
};

// The figures tie together: the five fuels 98765432100 + 50000000000 + 1234567 + 0 + 7500000000
// give mfbtu5, 156266666667, and bulbsf is sqft5 times 50, fluorsf sqft5 times 80.
inline QVariantList officeValues() {
    return {
        1,        123456,      2345678901.,   5432100,     98765432100.,  50000000000., 1234567,
        0,        7500000000., 156266666667., 1234567890., 250000000,     5000,         0,
        12345678, 98765,       117283945050., 120000,      187654312080., 500,          40000000,
        0,        0,           1500,          1234567890.};
}

inline QVariantList onlyCounted() {
    // Parentheses give one zero per column; braces would make a list of two values. With zeros,
    // the 19 Office records built here raise n to 20 and leave the other sums at those of
    // officeValues().
    QVariantList v(kMainColumns.size(), 0);
    v[0] = 1;
    return v;
}

// One ordinary building: 1,000 buildings, 10 million square feet, 20,000 workers.
inline QVariantList ordinaryValues(bool workers = true, bool hotWater = true) {
    // The fuels 2e9 + 1e9 + 1e8 + 5e7 + 2e7 make mfbtu5 3.17e9, and bulbsf is 1e7 square feet
    // times 50.
    QVariantList v = {1,   1000, 1e7, 20000, 2e9, 1e9, 1e8, 5e7, 2e7, 3.17e9, 2e7, 5e6, 1e6,
                      5e5, 2e5,  800, 5e8,   900, 7e8, 100, 1e7, 50,  4e7,    10,  1e6};
    if (!workers)
        v[3] = 0;
    if (!hotWater) {
        // Null, not zero: an SQL sum over nothing but Nulls is itself Null, which a column of
        // zeros would not show.
        v[8] = QVariant();
        v[14] = QVariant();
    }
    return v;
}

/// Writes the fixture database to `path`. The `sets` table takes the bundled database's
/// definition, so that storing works here as it does there.
inline void writeFixtureDatabase(const QString& path, bool withMain = true) {
    // Stands in when the bundled database cannot be opened or has no `sets` table.
    QString setsSql = QStringLiteral("create table sets (setname text collate nocase)");
    {
        // The block ends the life of the connection handle and its query before removeDatabase; Qt
        // warns and leaves queries unusable if a connection is removed while still in use.
        QSqlDatabase b =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture-bundled"));
        b.setDatabaseName(bundledDatabase());
        b.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (b.open()) {
            QSqlQuery q(b);
            if (q.exec(QStringLiteral(
                    "select sql from sqlite_master where type = 'table' and name = 'sets'")) &&
                q.next())
                setsSql = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture-bundled"));

    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        if (!db.open())
            throw std::runtime_error("cannot create the fixture database");
        QSqlQuery q(db);
        // The path must not already hold these tables, since a plain `create table` then fails and
        // throws here.
        const auto run = [&](const QString& sql) {
            if (!q.exec(sql))
                throw std::runtime_error(q.lastError().text().toStdString());
        };
        run(setsSql);
        if (withMain) {
            QStringList defs, marks;
            for (const QString& c : kMainColumns) {
                defs << c + QStringLiteral(" real");
                marks << QStringLiteral("?");
            }
            run(QStringLiteral("create table main (") + defs.join(QStringLiteral(", ")) +
                QStringLiteral(", pba5 text)"));
            std::vector<FixtureRecord> records;
            records.push_back({"02", officeValues()});
            for (int i = 0; i < 19; ++i)
                records.push_back({"02", onlyCounted()});
            records.push_back({"06", ordinaryValues()});
            for (int i = 0; i < 19; ++i)
                records.push_back({"15", ordinaryValues()});
            for (int i = 0; i < 20; ++i)
                records.push_back({"08", ordinaryValues()});
            for (int i = 0; i < 20; ++i)
                records.push_back({"17", ordinaryValues(false, false)});
            // One transaction for all the rows spares SQLite a separate commit for each insert.
            db.transaction();
            QSqlQuery ins(db);
            ins.prepare(QStringLiteral("insert into main (") +
                        kMainColumns.join(QStringLiteral(", ")) +
                        QStringLiteral(", pba5) values (") + marks.join(QStringLiteral(", ")) +
                        QStringLiteral(", ?)"));
            for (const FixtureRecord& r : records) {
                for (int i = 0; i < r.values.size(); ++i)
                    ins.bindValue(i, r.values.at(i));
                // The activity code fills the last mark, at index 25, right after the 25 column
                // values.
                ins.bindValue(static_cast<int>(r.values.size()), QString::fromLatin1(r.pba));
                if (!ins.exec())
                    throw std::runtime_error(ins.lastError().text().toStdString());
            }
            db.commit();
        } else {
            run(QStringLiteral("create table main (n integer)"));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

} // namespace kesta::test
