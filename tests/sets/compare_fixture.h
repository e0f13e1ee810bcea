/*
 * Builds the SQLite file that the compare tests read and lets a caller alter it in place
 * afterwards. compareRows starts from the one base set of officeSet, overrides a few figures and
 * yields named sets for writeSetsDatabase, which creates the tables and inserts the rows in list
 * order. The two column lists drive both the create statement and the insert, so the two agree on
 * columns and order. changeSets needs a file that has already been written. Both functions open a
 * named Qt connection of their own and drop it before returning, so the file is all they share.
 */
#pragma once
// A small `sets` table for the compare tests: a few stored sets whose figures can be worked
// out by hand, with a zero divisor, a Null, a quoted name and names differing only in case.

#include "support/fixture.h"

#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

namespace kesta::test {

// officeSet pairs its figures with these names by position. Both lists hold 27 entries, so a
// column added here needs its figure at the same place there.
inline const QStringList kSetsResultColumns = {
    QStringLiteral("nblds"),       QStringLiteral("bldcount"),    QStringLiteral("nworkers"),
    QStringLiteral("sqft"),        QStringLiteral("PrimaryElec"), QStringLiteral("siteElec"),
    QStringLiteral("ng"),          QStringLiteral("fk"),          QStringLiteral("st"),
    QStringLiteral("mf"),          QStringLiteral("hw"),          QStringLiteral("elexp"),
    QStringLiteral("ngexp"),       QStringLiteral("fkexp"),       QStringLiteral("stexp"),
    QStringLiteral("mfexp"),       QStringLiteral("hwexp"),       QStringLiteral("bulbsblds"),
    QStringLiteral("bulbsf"),      QStringLiteral("fluorblds"),   QStringLiteral("fluorsf"),
    QStringLiteral("compactblds"), QStringLiteral("compactsf"),   QStringLiteral("hidsblds"),
    QStringLiteral("hidsf"),       QStringLiteral("otherblds"),   QStringLiteral("othersf"),
};

inline const QStringList kSetsCriteriaColumns = {
    QStringLiteral("fuel"),    QStringLiteral("electricity"), QStringLiteral("gas"),
    QStringLiteral("oil"),     QStringLiteral("pbas"),        QStringLiteral("yrs"),
    QStringLiteral("regs"),    QStringLiteral("sizes"),       QStringLiteral("zones"),
    QStringLiteral("heating"), QStringLiteral("cooling"),     QStringLiteral("roofs"),
    QStringLiteral("walls"),   QStringLiteral("lights"),      QStringLiteral("special"),
    QStringLiteral("owner"),   QStringLiteral("dsms"),
};

using StoredValues = QMap<QString, QVariant>;

/// An office-like set: every figure present and non-zero.
inline StoredValues officeSet() {
    // The totals agree with their parts: mf is 250 + 100 + 20 + 30 + 5 = 405 and mfexp is 5000 +
    // 500 + 60 + 200 + 40 = 5800.
    const double v[] = {705.25, 1200, 30000,   10000, 755, 250,  100,  20, 30,
                        405,    5,    5000,    500,   60,  200,  5800, 40, 300.5,
                        4000,   650,  9500.25, 10,    200, 12.5, 1500, 5,  100};
    StoredValues out;
    for (int i = 0; i < kSetsResultColumns.size(); ++i)
        out[kSetsResultColumns.at(i)] = v[i];
    return out;
}

/// Writes `kesta.mdb` holding only `sets`, one row per (name, values); columns left out of
/// the values are Null, criteria columns take "0".
inline void writeSetsDatabase(const QString& path,
                              const QList<QPair<QString, StoredValues>>& rows) {
    const QString connection = QStringLiteral("compare-fixture");
    {
        // The inner block ends the life of db and q before removeDatabase is called, because Qt
        // warns that a connection is still in use while a database object or query holds it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery q(db);
        // With nocase, SQLite takes "Offices" and "OFFICES" as equal in a where clause, so a
        // lookup by name can match both rows. No unique constraint is set, which lets compareRows
        // store "apple" twice.
        QString create = QStringLiteral("create table sets (setname text collate nocase");
        for (const QString& c : kSetsResultColumns)
            create += QStringLiteral(", %1 real").arg(c);
        for (const QString& c : kSetsCriteriaColumns)
            create += QStringLiteral(", %1 text").arg(c);
        create += QLatin1Char(')');
        if (!q.exec(create))
            throw std::runtime_error(q.lastError().text().toStdString());
        // The program opens only databases that hold the survey table too.
        if (!q.exec(QStringLiteral("create table main (n integer)")))
            throw std::runtime_error(q.lastError().text().toStdString());
        const QStringList all =
            QStringList{QStringLiteral("setname")} + kSetsResultColumns + kSetsCriteriaColumns;
        QStringList marks;
        // One mark for each of the 45 columns: the name, 27 figures and 17 criteria. The binds
        // below must follow the order of `all`.
        for (int i = 0; i < all.size(); ++i)
            marks << QStringLiteral("?");
        for (const auto& [name, values] : rows) {
            q.prepare(QStringLiteral("insert into sets (%1) values (%2)")
                          .arg(all.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
            q.addBindValue(name);
            // value() gives an invalid QVariant for a key the map lacks, and that is stored as
            // Null.
            for (const QString& c : kSetsResultColumns)
                q.addBindValue(values.value(c));
            for (int i = 0; i < kSetsCriteriaColumns.size(); ++i)
                q.addBindValue(QStringLiteral("0"));
            if (!q.exec())
                throw std::runtime_error(q.lastError().text().toStdString());
        }
    }
    QSqlDatabase::removeDatabase(connection);
}

/// Runs one change on the fixture database, with the values bound.
inline void changeSets(const QString& path, const QString& sql, const QVariantList& params) {
    const QString connection = QStringLiteral("compare-change");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        QSqlQuery q(db);
        q.prepare(sql);
        // The values fill the question marks of the statement from left to right.
        for (const QVariant& v : params)
            q.addBindValue(v);
        if (!q.exec())
            throw std::runtime_error(q.lastError().text().toStdString());
    }
    QSqlDatabase::removeDatabase(connection);
}

/// The sets of the compare tests.
inline QList<QPair<QString, StoredValues>> compareRows() {
    StoredValues noWorkers = officeSet();
    noWorkers[QStringLiteral("nworkers")] = 0;
    noWorkers[QStringLiteral("sqft")] = 0.4; // shows as the empty text
    noWorkers[QStringLiteral("siteElec")] = 2;
    noWorkers[QStringLiteral("hw")] = QVariant();
    // mfexp stays at 5800 although hwexp is now Null. A figure of 5800 / 0.4 = 14,500 per square
    // foot therefore shows that the stored total was used and not a sum of the fuels.
    noWorkers[QStringLiteral("hwexp")] = QVariant();
    StoredValues shouting = officeSet();
    // The different figure tells this row from "Offices", whose name differs only in case: 1.0
    // against 705.3.
    shouting[QStringLiteral("nblds")] = 1;
    StoredValues quoted = officeSet();
    quoted[QStringLiteral("bldcount")] = 7;
    // Rows are inserted in this order, which is deliberately not alphabetical, so a sorted listing
    // cannot come out right by accident.
    return {
        {QStringLiteral("Untitled"), officeSet()},  {QStringLiteral("Offices"), officeSet()},
        {QStringLiteral("OFFICES"), shouting},      {QStringLiteral("No Workers"), noWorkers},
        {QStringLiteral("Bob's \"Best\""), quoted}, {QStringLiteral("apple"), officeSet()},
        {QStringLiteral("apple"), officeSet()},     {QStringLiteral("All Buildings"), officeSet()},
    };
}

} // namespace kesta::test
