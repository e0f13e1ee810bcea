/*
 * Makes a database file in a temporary directory by attaching the bundled one and copying part of
 * its table main. The constructor does all the work, in order: it reads the source's create
 * statement and cuts unwanted columns out of it, creates the table, copies the records, detaches
 * the source, then writes the edge values and deletes records for gaps. Which records are edited
 * or deleted depends on rowids in the copy, not in the source. Tests then open the finished file
 * by its path, each through its own connection.
 */
#pragma once
// Small survey databases for the column store's tests: every k-th record of the bundled table,
// with edge values written over some records (Nulls in codes, flags and sums, band limits,
// codes just outside the predicates' ranges, mixed types, zero and Null weights, records
// without a stratum, a stratum of one unit), optionally without the design columns or with
// gaps between rowids.

#include "core/database.h"
#include "support/fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <stdexcept>

namespace kesta::test {

// Owns the directory that holds the file, so a path taken from a fixture is good only while the
// fixture lives. Declare it before the stores and connections that use it, so that it is destroyed
// after them.
class SurveyFixture {
public:
    // Tests fill this by position, as in {23, false, true, false}, so reordering the fields or
    // inserting one changes their meaning without a compile error.
    struct Options {
        int every = 23;        // keep record k when k % every == 0
        bool design = true;    // keep stratum5 and psu5
        bool edges = true;     // write the edge values
        bool gaps = false;     // delete some records, leaving gaps between rowids
        // Names are matched whatever their case. Edge edits that mention a dropped column are
        // skipped too. The two design columns go by the design flag instead, which also switches
        // off their edits.
        QStringList drop = {}; // columns to leave out of main
    };

    explicit SurveyFixture(const Options& o) {
        m_path = m_dir.filePath(QStringLiteral("kesta.mdb"));
        QFile f(m_path);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot create the fixture file");
        // An empty file is a valid empty SQLite database, so the connection below can create its
        // table in it.
        f.close();
        const Database db = Database::openFile(m_path);
        db.exec(QStringLiteral("attach database ? as b"), {bundledDatabase()});
        // Reusing the source's own statement keeps the column names, order and declared types
        // without listing them here.
        QString create =
            db.snapshot(QStringLiteral("select sql from b.sqlite_master where name = 'main'"))
                .text(u"sql");
        QStringList kept;
        // Each column is either kept for the insert or cut from the create statement. The two must
        // agree, or the insert would name a column the new table lacks.
        for (Snapshot s = db.snapshot(QStringLiteral("select name from pragma_table_info('main', "
                                                     "'b')"));
             !s.eof(); s.moveNext()) {
            const QString c = s.text(u"name");
            const bool design = c == QLatin1String("stratum5") || c == QLatin1String("psu5");
            if ((design && !o.design) || o.drop.contains(c, Qt::CaseInsensitive)) {
                // Cuts a declaration such as "psu5 INTEGER, " with its comma and blank. This needs
                // the type to be one word in capitals and another entry to follow; the word
                // boundary keeps the pattern from matching the tail of a longer name.
                create.remove(
                    QRegularExpression(QStringLiteral("\\b") + c + QStringLiteral(" [A-Z]+, ")));
                continue;
            }
            kept << c;
        }
        // The bundled table is strict; the fixture is a foreign file whose columns take any
        // type, so that the edge values can mix types.
        create.remove(QRegularExpression(QStringLiteral("\\s*strict\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption));
        // Without a schema name the table goes into the fixture's file, not into b. From here a
        // bare main means the new table and b.main the bundled one.
        db.exec(create);
        const QString cols = kept.join(QStringLiteral(", "));
        // Naming the columns on both sides keeps values in their places when some are left out.
        // The order makes the new rowids follow the source: with every at 23, source records 23,
        // 46 and 69 become 1, 2 and 3.
        db.exec(QStringLiteral("insert into main (") + cols + QStringLiteral(") select ") + cols +
                QStringLiteral(" from b.main where rowid % ") + QString::number(o.every) +
                QStringLiteral(" = 0 order by rowid"));
        db.exec(QStringLiteral("detach database b"));
        if (o.edges)
            writeEdges(db, o.design, o.drop);
        // Takes out rowids 4, 13, 22 and so on, and the run from 100 to 130. SQLite does not
        // renumber the rest, so a rowid no longer tells a record's position.
        if (o.gaps)
            db.exec(QStringLiteral("delete from main where rowid % 9 = 4 or rowid between 100 and "
                                   "130"));
    }

    QString path() const { return m_path; }
    Database open() const { return Database::openFile(m_path); }

private:
    // The edits run in list order and a later one wins where they meet: record 2 gets owner5 '10',
    // then '9', and ends as NULL. No remainder is above 20, so with 20 records or more every edit
    // finds at least one.
    static void writeEdges(const Database& db, bool design, const QStringList& dropped) {
        // Each statement writes over a few records picked by rowid.
        const char* const edits[] = {
            "update main set PBA5 = NULL where rowid % 17 = 1",
            "update main set PBA5 = '2' where rowid % 29 = 3",
            "update main set owner5 = '10' where rowid % 11 = 2",
            "update main set owner5 = '9' where rowid % 13 = 2",
            "update main set owner5 = NULL where rowid % 19 = 2",
            "update main set region5 = NULL where rowid % 13 = 3",
            "update main set region5 = 'x' where rowid % 31 = 5",
            "update main set region5 = 2.0 where rowid % 37 = 6",
            "update main set climate5 = NULL where rowid % 23 = 4",
            "update main set climate5 = 5.5 where rowid % 41 = 4",
            "update main set yrconc5 = 3.5 where rowid % 43 = 7",
            "update main set yrconc5 = NULL where rowid % 47 = 7",
            "update main set sqftc5 = NULL where rowid % 53 = 8",
            "update main set sqftc5 = '03' where rowid % 59 = 8",
            "update main set bulbp5 = 25 where rowid % 7 = 3",
            "update main set bulbp5 = 26 where rowid % 7 = 4",
            "update main set bulbp5 = 50 where rowid % 7 = 5",
            "update main set bulbp5 = 51 where rowid % 11 = 5",
            "update main set bulbp5 = 75 where rowid % 11 = 6",
            "update main set bulbp5 = 76 where rowid % 11 = 7",
            "update main set bulbp5 = NULL where rowid % 13 = 8",
            "update main set fluorp5 = 25.5 where rowid % 17 = 9",
            "update main set fluorp5 = NULL where rowid % 19 = 9",
            "update main set hidp5 = 0.0 where rowid % 23 = 10",
            "update main set WLCNS5 = '07' where rowid % 7 = 6",
            "update main set WLCNS5 = '16' where rowid % 11 = 8",
            "update main set WLCNS5 = '17' where rowid % 13 = 9",
            "update main set WLCNS5 = NULL where rowid % 17 = 10",
            "update main set RFCNS5 = '20' where rowid % 7 = 1",
            "update main set RFCNS5 = '21' where rowid % 11 = 9",
            "update main set RFCNS5 = NULL where rowid % 13 = 10",
            "update main set HTPMPH5 = NULL where rowid % 7 = 2",
            "update main set BOILER5 = '' where rowid % 11 = 10",
            "update main set CHILLR5 = NULL where rowid % 13 = 11",
            "update main set elht15 = NULL where rowid % 7 = 0",
            "update main set elcool5 = NULL where rowid % 11 = 1",
            "update main set NGht15 = '1', nght25 = '1' where rowid % 13 = 1",
            "update main set fkwatr5 = NULL where rowid % 17 = 2",
            "update main set fkht15 = '1' where rowid % 19 = 3",
            "update main set OCSN5 = NULL where rowid % 7 = 5",
            "update main set TRG5 = NULL where rowid % 11 = 3",
            "update main set RDLTNF5 = '3' where rowid % 13 = 4",
            "update main set OLCN15 = NULL where rowid % 17 = 5",
            "update main set OTLT15 = '01' where rowid % 19 = 5",
            "update main set adjwt5 = 0 where rowid % 61 = 11",
            "update main set adjwt5 = NULL where rowid % 67 = 12",
            "update main set sqft5 = NULL where rowid % 71 = 13",
            "update main set nwker5 = NULL where rowid % 29 = 14",
            "update main set elexp = NULL, hwexp = NULL where rowid % 31 = 15",
            "update main set mfbtu5 = 0 where rowid % 37 = 16",
            "update main set n = NULL where rowid % 73 = 17",
        };
        for (const char* e : edits) {
            const QString edit = QString::fromLatin1(e);
            // An edit naming a missing column would fail, so the whole statement is left out, even
            // when it sets another column as well.
            if (std::none_of(dropped.begin(), dropped.end(), [&](const QString& c) {
                    return edit.contains(c, Qt::CaseInsensitive);
                }))
                db.exec(edit);
        }
        // These run only when stratum5 and psu5 exist. The last one gives records 20, 117 and so
        // on the same stratum and the same unit, so that stratum has one unit however many records
        // it holds.
        if (design) {
            db.exec(QStringLiteral("update main set stratum5 = NULL where rowid % 41 = 18"));
            db.exec(QStringLiteral("update main set psu5 = NULL where rowid % 43 = 19"));
            // A stratum of one unit, in region 4.
            db.exec(QStringLiteral("update main set stratum5 = 999, psu5 = 1, region5 = 4 where "
                                   "rowid % 97 = 20"));
        }
    }

    // Removes the directory and the database in it when the fixture is destroyed.
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace kesta::test
