#include "core/database.h"

#include "support/fixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <thread>

using namespace kesta;

namespace {

// A small database with the column types of the survey database, made with SQLite alone.
QString makeFixture(const QString& path, const QStringList& statements) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    for (const QString& s : statements) {
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, &err), SQLITE_OK)
            << (err ? err : "") << " in " << s.toStdString();
        sqlite3_free(err);
    }
    sqlite3_close(db);
    return path;
}

const QStringList kSmall = {
    QStringLiteral("create table main (n INTEGER, adjwt5 REAL, sqft5 REAL, PBA5 TEXT, "
                   "region5 INTEGER, sqftc5 INTEGER, yrconc5 INTEGER, bulbp5 INTEGER, "
                   "WLCNS5 TEXT, ngbtu5 REAL)"),
    QStringLiteral("insert into main values (1, 10, 1000, '02', 2, 2, 3, 25, '05', null), "
                   "(1, 20, 3000, '14', 3, 9, 5, 0, '12', 5), "
                   "(1, 30, 6000, '02', 2, 3, 10, 80, '16', 7)"),
    QStringLiteral("create table sets (setname TEXT COLLATE NOCASE, nblds REAL, sqft REAL, "
                   "fuel TEXT, pbas TEXT, electricity TEXT)"),
    QStringLiteral("insert into sets (setname, nblds, sqft) values ('beta', 2, 4), "
                   "('Alpha', 3, 2), ('gamma', 1, 0)"),
};

/// Binds `weight` as the weight of the record weighing 20, as a program of its own would write
/// it (a literal cannot spell NaN).
void bindWeight(const QString& path, double weight) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "update main set adjwt5 = ? where adjwt5 = 20", -1, &st, nullptr),
        SQLITE_OK);
    sqlite3_bind_double(st, 1, weight);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class Engine : public ::testing::Test {
protected:
    void SetUp() override { path = makeFixture(dir.filePath(QStringLiteral("kesta.mdb")), kSmall); }
    QVariant one(const QString& sql) {
        Database db = Database::openFile(path);
        const Snapshot s = db.snapshot(sql);
        return s.recordCount() ? s.field(s.columns().at(0)) : QVariant();
    }
    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST(TranslateSql, Cases) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {R"(select * from main where PBA5 = "02")", "select * from main where PBA5 = '02'"},
        {R"([setname] = "say ""hi""")", R"([setname] = 'say "hi"')"},
        {R"([setname] = "O'Hara")", "[setname] = 'O''Hara'"},
        {R"(x = '"kept"')", R"(x = '"kept"')"},
        {R"(x = "")", "x = ''"},
        {R"([odd "name"] = "v")", R"([odd "name"] = 'v')"},
        {R"(Select DISTINCTROW [PBA5] from main)", "Select DISTINCT [PBA5] from main"},
        {R"(select distinctrow pba5 from main)", "select DISTINCT pba5 from main"},
        {R"(select DISTINCTROWS from main)", "select DISTINCTROWS from main"},
        {R"(select "DISTINCTROW" from main)", "select 'DISTINCTROW' from main"},
        {R"(WLCNS5 Between "07" and "16")", "WLCNS5 Between '07' and '16'"},
        {R"(x = "open)", "x = 'open"}, // left unterminated: the engine refuses it
    };
    for (const auto& c : cases)
        EXPECT_EQ(translateSql(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

TEST_F(Engine, StatementShapes) {
    // A sum over no rows is Null, not 0.
    Database db = Database::openFile(path);
    Snapshot none = db.snapshot(QStringLiteral(
        "Select sum([n]) as nblds, sum([adjwt5]) as wttot from main WHERE ((PBA5 = \"99\"))"));
    ASSERT_EQ(none.recordCount(), 1);
    EXPECT_TRUE(none.isNull(u"NBLDS"));
    EXPECT_THROW(none.number(u"nblds"), Error);
    // Nulls of single records are left out.
    EXPECT_EQ(one(QStringLiteral("select sum([ngbtu5]) from main")).toDouble(), 12);

    // Number codes compare with quoted codes; percentages with numbers.
    const struct {
        const char* where;
        int count;
    } filters[] = {
        {R"([region5] = "2")", 2},
        {R"([REGION5] = "3" OR [region5] = "2")", 3},
        {R"([sqftc5] = "02" OR [sqftc5] = "09")", 2},
        {R"([sqftc5] = "03")", 1},
        {R"([yrconc5] = 3 OR [YRCONC5] = 5)", 2},
        {R"(bulbp5 between 1 and 25)", 1},
        {R"(bulbp5 between 25 and  50)", 1},
        {R"(bulbp5 > 75)", 1},
        {R"(WLCNS5 = "02" or WLCNS5 Between "07" and "16")", 2},
        {R"(pba5 = "02")", 2},
    };
    for (const auto& f : filters)
        EXPECT_EQ(
            one(QStringLiteral("select count(*) from main where ") + QString::fromUtf8(f.where))
                .toInt(),
            f.count)
            << f.where;

    // Quotients of sums are never integer divisions.
    EXPECT_DOUBLE_EQ(one(QStringLiteral("select sum([sqft5])/sum([adjwt5]) from main")).toDouble(),
                     10000.0 / 60);
    EXPECT_DOUBLE_EQ(one(QStringLiteral("select [sqft] / [nblds] from sets where [setname] = "
                                        "\"beta\""))
                         .toDouble(),
                     2.0);
    EXPECT_DOUBLE_EQ(one(QStringLiteral("select sum([nblds])/sum([sqft]) from sets")).toDouble(),
                     1.0);

    // Group by, Order by desc, field names in any case.
    Snapshot g = db.snapshot(QStringLiteral(
        "Select [pba5], sum([sqft5]) as Floor from main Group by [pba5] Order by [pba5] desc"));
    g.moveLast();
    g.moveFirst();
    ASSERT_EQ(g.recordCount(), 2);
    EXPECT_EQ(g.text(u"PBA5"), QStringLiteral("14"));
    EXPECT_EQ(g.number(u"floor"), 3000);
    g.moveNext();
    EXPECT_EQ(g.text(u"pba5"), QStringLiteral("02"));
    g.moveNext();
    EXPECT_TRUE(g.eof());
    EXPECT_THROW(g.moveNext(), Error);
    EXPECT_THROW(g.field(u"pba5"), Error);

    // setname equality and ordering ignore letter case.
    Snapshot sets = db.snapshot(QStringLiteral("Select [setname] from sets order by [setname]"));
    QStringList names;
    for (; !sets.eof(); sets.moveNext())
        names << sets.text(u"SetName");
    EXPECT_EQ(names, QStringList({QStringLiteral("Alpha"), QStringLiteral("beta"),
                                  QStringLiteral("gamma")}));
    EXPECT_EQ(one(QStringLiteral("select count(*) from sets where [setname] = \"ALPHA\"")).toInt(),
              1);
    EXPECT_THROW(sets.field(u"nosuch"), Error);
}

TEST_F(Engine, DoubleQuotedWordsAreNeverLiterals) {
    Database db = Database::openFile(path);
    // Straight to SQLite, without the translation: the fallback that would read "x" as a
    // literal is switched off on the connection.
    QSqlQuery q(db.handle());
    EXPECT_FALSE(q.exec(QStringLiteral("select \"nosuch\" from main")));
    EXPECT_TRUE(q.exec(QStringLiteral("select \"PBA5\" from main")));
}

TEST_F(Engine, SetsRecordset) {
    Database db = Database::openFile(path);
    SetsRecordset rs(db);
    const QString odd = QStringLiteral("Offices \"North\" ' ; drop table sets; --");
    EXPECT_FALSE(rs.findFirst(odd));
    EXPECT_TRUE(rs.noMatch());
    rs.addNew();
    rs.setValue(QStringLiteral("setname"), odd);
    rs.setValue(QStringLiteral("NBLDS"), QStringLiteral("4,805.25"));
    rs.setValue(QStringLiteral("sqft"), QString()); // "#,##" shows zero as the empty text
    rs.setValue(QStringLiteral("fuel"), 1);
    rs.setValue(QStringLiteral("pbas"), QStringLiteral("2,7,10"));
    rs.setValue(QStringLiteral("electricity"), QStringLiteral(""));
    EXPECT_THROW(rs.setValue(QStringLiteral("nosuch"), 1), Error);
    rs.update();

    ASSERT_TRUE(rs.findFirst(odd.toUpper()));
    Snapshot s = db.snapshot(QStringLiteral("select * from sets where [setname] = ?"), {odd});
    ASSERT_EQ(s.recordCount(), 1);
    EXPECT_EQ(s.number(u"nblds"), 4805.25);
    EXPECT_EQ(s.field(u"sqft").toDouble(), 0.0);
    EXPECT_FALSE(s.isNull(u"sqft"));
    EXPECT_EQ(s.text(u"fuel"), QStringLiteral("1"));
    EXPECT_EQ(s.text(u"pbas"), QStringLiteral("2,7,10"));
    EXPECT_FALSE(s.isNull(u"electricity")); // the empty text is a value
    EXPECT_EQ(s.text(u"electricity"), QString());

    // Edit: a value the column refuses leaves it as it was; the rest is saved.
    rs.edit();
    EXPECT_THROW(rs.setValue(QStringLiteral("nblds"), QStringLiteral("n/a")), Error);
    rs.setValue(QStringLiteral("fuel"), QStringLiteral("0"));
    rs.setValue(QStringLiteral("sqft"), 2.0);
    rs.update();
    s = db.snapshot(QStringLiteral("select * from sets where [setname] = ?"), {odd});
    EXPECT_EQ(s.number(u"nblds"), 4805.25);
    EXPECT_EQ(s.text(u"fuel"), QStringLiteral("0"));
    EXPECT_EQ(s.number(u"sqft"), 2.0);

    // Null stays distinct from 0 and from the empty text.
    rs.edit();
    rs.setValue(QStringLiteral("pbas"), QVariant());
    rs.update();
    s = db.snapshot(QStringLiteral("select pbas, fuel from sets where [setname] = ?"), {odd});
    EXPECT_TRUE(s.isNull(u"pbas"));
    EXPECT_THROW(s.text(u"pbas"), Error);
    EXPECT_EQ(s.text(u"pbas", true), QString());

    rs.deleteCurrent();
    EXPECT_FALSE(rs.findFirst(odd));
    EXPECT_EQ(db.snapshot(QStringLiteral("select count(*) as c from sets")).number(u"c"), 3);
    EXPECT_THROW(rs.edit(), Error);
}

TEST(EngineFiles, BadDatabases) {
    QTemporaryDir dir;
    auto expectError = [](const QString& file, const char* words, auto&& action) {
        try {
            action();
            ADD_FAILURE() << "no error for " << words;
        } catch (const Error& e) {
            EXPECT_TRUE(e.text().contains(file)) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(words))) << e.text().toStdString();
        }
    };

    // Missing: no file is made.
    const QString missing = dir.filePath(QStringLiteral("missing.mdb"));
    expectError(missing, "cannot be found", [&] { Database::openFile(missing); });
    EXPECT_FALSE(QFile::exists(missing));

    // Not a database, or an empty file: reported, and left exactly as it was.
    const QString text = dir.filePath(QStringLiteral("text.mdb"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("Name,Value\nThis is no database at all, 1\n").repeated(200));
    }
    const QByteArray before = fileHash(text);
    expectError(text, "is not a database", [&] { Database::openFile(text); });
    EXPECT_EQ(fileHash(text), before);
    const QString empty = dir.filePath(QStringLiteral("empty.mdb"));
    QFile(empty).open(QIODevice::WriteOnly);
    expectError(empty, "no table main", [&] { Database::openFile(empty).requireTables(); });
    EXPECT_EQ(QFileInfo(empty).size(), 0);
    expectError(dir.path(), "cannot be read", [&] { Database::openFile(dir.path()); });

    // A table or a column missing.
    const QString noSets = makeFixture(dir.filePath(QStringLiteral("nosets.mdb")),
                                       {QStringLiteral("create table main (n INTEGER)")});
    expectError(noSets, "no table sets", [&] { Database::openFile(noSets).requireTables(); });
    expectError(noSets, "no such table: sets",
                [&] { Database::openFile(noSets).snapshot(QStringLiteral("select * from sets")); });
    const QString noColumn =
        makeFixture(dir.filePath(QStringLiteral("nocolumn.mdb")),
                    {QStringLiteral("create table main (n INTEGER)"),
                     QStringLiteral("create table sets (setname TEXT COLLATE NOCASE)")});
    expectError(noColumn, "bldlen5", [&] {
        Database::openFile(noColumn).snapshot(QStringLiteral("select sum([bldlen5]) from main"));
    });

    // Read-only: read, never written, and the refusal names the file.
    const QString ro = makeFixture(dir.filePath(QStringLiteral("ro.mdb")), kSmall);
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray roBefore = fileHash(ro);
    {
        Database db = Database::openFile(ro);
        EXPECT_TRUE(db.readOnly());
        EXPECT_EQ(db.snapshot(QStringLiteral("select count(*) as c from main")).number(u"c"), 3);
        SetsRecordset rs(db);
        ASSERT_TRUE(rs.findFirst(QStringLiteral("alpha")));
        rs.edit();
        rs.setValue(QStringLiteral("nblds"), 9);
        expectError(ro, "read-only", [&] { rs.update(); });
        expectError(ro, "read-only", [&] { rs.deleteCurrent(); });
    }
    EXPECT_EQ(fileHash(ro), roBefore);

    // Locked by another connection that holds a write lock.
    const QString locked = makeFixture(dir.filePath(QStringLiteral("locked.mdb")), kSmall);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(locked.toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    expectError(locked, "locked", [&] { Database::openFile(locked); });
    sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
    // A lock taken after opening: the change is refused, the next one succeeds.
    {
        Database db = Database::openFile(locked);
        ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
        SetsRecordset rs(db);
        rs.addNew();
        rs.setValue(QStringLiteral("setname"), QStringLiteral("x"));
        expectError(locked, "locked", [&] { rs.update(); });
        sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
        rs.addNew();
        rs.setValue(QStringLiteral("setname"), QStringLiteral("x"));
        rs.update();
        EXPECT_TRUE(rs.findFirst(QStringLiteral("X")));
    }
    sqlite3_close(other);
}

TEST(EngineFiles, OpensByRelativeNameInTheProgramFolder) {
    test::Program p;
    Database db = Database::open(p.ctx);
    EXPECT_EQ(db.path(), p.folder.file(QStringLiteral("kesta.mdb")));
    Snapshot s = db.snapshot(QStringLiteral("Select [setname] from sets order by [setname]"));
    s.moveLast();
    s.moveFirst();
    EXPECT_GE(s.recordCount(), 0);
    EXPECT_FALSE(Database::open(p.ctx).readOnly());
}

// Text in a column the program sums would be summed as 0 without a word: such a file is
// refused at opening, naming each column and how many values are wrong. So is a weight the
// estimates cannot use, infinite or negative; a weight of 0 or none leaves its record out of
// the sums and is accepted. SQLite keeps no NaN: bound, it is stored as Null.
TEST(EngineFiles, NumberColumnsOfTheSurveyHoldNumbers) {
    struct Case {
        const char* name;
        QStringList changes;              // applied to the small database before the first opening
        const char* refusal;              // how the refusal ends; nullptr: the file opens
        bool strict = false;              // main is a strict table
        std::optional<double> bound = {}; // bound as the weight of the record weighing 20
    };
    const double inf = std::numeric_limits<double>::infinity();
    const char* const oneWeight = "weights that are infinite or negative in the table main: "
                                  "adjwt5 (1 value).";
    const Case cases[] = {
        {"sound", {}, nullptr},
        {"an infinite weight written 9e999 in a strict REAL column",
         {QStringLiteral("update main set adjwt5 = 9e999 where adjwt5 = 20")},
         oneWeight,
         true},
        {"an infinite weight bound", {}, oneWeight, false, inf},
        {"minus infinity as weight", {}, oneWeight, true, -inf},
        {"negative weights",
         {QStringLiteral("update main set adjwt5 = -adjwt5")},
         "weights that are infinite or negative in the table main: adjwt5 (3 values)."},
        {"a negative whole number as weight",
         {QStringLiteral("update main set adjwt5 = -2 where adjwt5 = 30")},
         oneWeight},
        {"the weight spelt in capitals",
         {QStringLiteral("alter table main rename column adjwt5 to ADJWT5"),
          QStringLiteral("update main set ADJWT5 = -1 where ADJWT5 = 10")},
         oneWeight},
        {"weights of 0 and Null",
         {QStringLiteral("update main set adjwt5 = 0 where adjwt5 = 10"),
          QStringLiteral("update main set adjwt5 = null where adjwt5 = 30")},
         nullptr},
        {"a weight of minus 0", {}, nullptr, true, -0.0},
        {"a NaN weight, stored as Null",
         {},
         nullptr,
         true,
         std::numeric_limits<double>::quiet_NaN()},
        // A word is no weight: it is refused as text in a number column, and only so.
        {"a word as weight",
         {QStringLiteral("update main set adjwt5 = 'heavy' where adjwt5 = 10")},
         "number columns of the table main: adjwt5 (1 value)."},
        {"a word in a REAL column",
         {QStringLiteral("update main set sqft5 = 'lots' where adjwt5 = 20")},
         "number columns of the table main: sqft5 (1 value)."},
        {"words and a blob in two columns",
         {QStringLiteral("update main set sqft5 = 'many'"),
          QStringLiteral("update main set yrconc5 = x'00ff' where adjwt5 = 30")},
         "number columns of the table main: sqft5 (3 values), yrconc5 (1 value)."},
        {"number columns spelt in other letter cases",
         {QStringLiteral("alter table main add column ELBTU5 REAL"),
          QStringLiteral("update main set ELBTU5 = 'n/a' where adjwt5 = 10")},
         "number columns of the table main: elbtu5 (1 value)."},
        // Digits in a text are taken as a number by the column's affinity, Null is no value,
        // and text is at home in the text codes.
        {"digits, Null and text codes",
         {QStringLiteral("update main set sqft5 = '1200', ngbtu5 = null"),
          QStringLiteral("update main set PBA5 = 'xx', WLCNS5 = 5")},
         nullptr},
        {"a column without type",
         {QStringLiteral("alter table main add column nwker5"),
          QStringLiteral("update main set nwker5 = '12'")},
         "number columns of the table main: nwker5 (3 values)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Program p{QString()};
        const QString db = p.folder.file(QStringLiteral("kesta.mdb"));
        QStringList statements = kSmall;
        if (c.strict)
            statements[0] += QStringLiteral(" strict");
        statements << c.changes;
        makeFixture(db, statements);
        if (c.bound)
            bindWeight(db, *c.bound);
        if (!c.refusal) {
            EXPECT_NO_THROW(Database::open(p.ctx));
            continue;
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                Database::open(p.ctx);
                ADD_FAILURE() << "opened";
            } catch (const Error& e) {
                EXPECT_TRUE(e.text().startsWith(QStringLiteral("The database ") + db))
                    << e.text().toStdString();
                EXPECT_TRUE(e.text().endsWith(QString::fromUtf8(c.refusal)))
                    << e.text().toStdString();
            }
        }
        // The engine's own opening of a file does not ask for the program's tables.
        EXPECT_NO_THROW(Database::openFile(db));
    }

    // A strict table keeps text out of its number columns itself; a column it declares ANY
    // is read like any other.
    test::Program p{QString()};
    makeFixture(p.folder.file(QStringLiteral("kesta.mdb")),
                {QStringLiteral("create table main (n INTEGER, sqft5 REAL, nwker5 ANY, PBA5 TEXT) "
                                "strict"),
                 QStringLiteral("insert into main values (1, 5, 'x', '02'), (1, 6, 7, '02')"),
                 QStringLiteral("create table sets (setname TEXT COLLATE NOCASE)")});
    try {
        Database::open(p.ctx);
        ADD_FAILURE() << "opened";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().endsWith(QStringLiteral("main: nwker5 (1 value).")))
            << e.text().toStdString();
    }

    // Both faults in one file: both are named, the text columns first.
    test::Program both{QString()};
    const QString db = both.folder.file(QStringLiteral("kesta.mdb"));
    QStringList statements = kSmall;
    statements << QStringLiteral("update main set sqft5 = 'lots' where adjwt5 = 10")
               << QStringLiteral("update main set adjwt5 = -9e999 where adjwt5 = 20");
    makeFixture(db, statements);
    try {
        Database::open(both.ctx);
        ADD_FAILURE() << "opened";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), QStringLiteral("The database ") + db +
                                QStringLiteral(" holds values that are not numbers in number "
                                               "columns of the table main: sqft5 (1 value). The "
                                               "database ") +
                                db + QStringLiteral(" holds ") + QString::fromUtf8(oneWeight));
    }
}

// Whole numbers read as text keep their digits; numbers beyond a 64-bit integer's range are
// no whole numbers for this purpose (their cast would be undefined).
TEST_F(Engine, LargeNumbersReadAsText) {
    const std::pair<double, const char*> cases[] = {
        {1e300, "1e+300"},
        {-1e300, "-1e+300"},
        {9.3e18, "9.3e+18"},
        {-9223372036854775808.0, "-9223372036854775808"},
        {9007199254740992.0, "9007199254740992"},
        {2.5, "2.5"},
        {-0.0, "0"},
    };
    Database db = Database::openFile(path);
    for (auto [value, text] : cases) {
        db.exec(QStringLiteral("update sets set nblds = ? where setname = 'beta'"), {value});
        Snapshot s = db.snapshot(QStringLiteral("select nblds from sets where setname = 'beta'"));
        EXPECT_EQ(s.text(u"nblds").toStdString(), text) << value;
        // Written to a text column, the number reads back as the same number.
        SetsRecordset rs(db);
        ASSERT_TRUE(rs.findFirst(QStringLiteral("beta")));
        rs.edit();
        rs.setValue(QStringLiteral("pbas"), value);
        rs.update();
        s = db.snapshot(QStringLiteral("select pbas from sets where setname = 'beta'"));
        EXPECT_EQ(s.text(u"pbas").toDouble(), value) << s.text(u"pbas").toStdString();
    }
}

// The routines open the database at every step; one connection per thread serves them while
// the file at the path stays the same file with the same permissions.
TEST(EngineKept, OneConnectionPerThreadWhileTheFileStaysTheSame) {
    test::ensureCoreApplication();
    QTemporaryDir dir;
    const QString path = makeFixture(dir.filePath(QStringLiteral("kesta.mdb")), kSmall);
    test::QueuedUser user;
    MainState st;
    Context ctx{st, user, dir.path()};
    Database::forgetConnections();
    sqlite3* first = Database::open(ctx).sqlite();
    EXPECT_EQ(Database::open(ctx).sqlite(), first);
    {
        const Database held = Database::open(ctx);
        EXPECT_EQ(held.sqlite(), first);
        EXPECT_EQ(held.snapshot(QStringLiteral("select count(*) as n from sets")).number(u"n"), 3);
    }

    // Another thread has a connection of its own.
    sqlite3* other = nullptr;
    std::thread([&] { other = Database::open(ctx).sqlite(); }).join();
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, first);

    // A store through the kept connection is seen by the next opening, and by a fresh one.
    Database::open(ctx).exec(QStringLiteral("insert into sets (setname) values ('delta')"));
    EXPECT_EQ(
        Database::open(ctx).snapshot(QStringLiteral("select count(*) as n from sets")).number(u"n"),
        4);
    EXPECT_EQ(Database::openFile(path)
                  .snapshot(QStringLiteral("select count(*) as n from sets"))
                  .number(u"n"),
              4);

    // Without write permission the file is opened afresh, read-only.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
    const Database readOnly = Database::open(ctx);
    EXPECT_TRUE(readOnly.readOnly());
    EXPECT_THROW(readOnly.exec(QStringLiteral("delete from sets")), Error);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_FALSE(Database::open(ctx).readOnly());

    // Another file put in its place is another database.
    const QString replacement = makeFixture(dir.filePath(QStringLiteral("new.mdb")), kSmall);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(replacement, path));
    EXPECT_EQ(
        Database::open(ctx).snapshot(QStringLiteral("select count(*) as n from sets")).number(u"n"),
        3);

    // A file that has gone is missed at the next opening, kept connection or not.
    ASSERT_TRUE(QFile::remove(path));
    try {
        Database::open(ctx);
        ADD_FAILURE() << "opened a file that has gone";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("cannot be found"))) << e.text().toStdString();
    }
}

// The survey table never changes during a run: a statement over it already run on a file is
// answered from its kept result, and another file under the same name runs it again.
TEST(EngineKept, SurveyResultsAreKeptByFileAndStatement) {
    QTemporaryDir dir;
    const QString path = makeFixture(dir.filePath(QStringLiteral("kesta.mdb")), kSmall);
    Database::forgetSurveyResults();
    const QString sum = QStringLiteral("Select sum([adjwt5]) as w from main where [PBA5] = \"02\"");
    EXPECT_EQ(Database::openFile(path).surveySnapshot(sum).number(u"w"), 40);
    Database::openFile(path).exec(QStringLiteral("update main set adjwt5 = 100"));
    EXPECT_EQ(Database::openFile(path).surveySnapshot(sum).number(u"w"), 40);
    EXPECT_EQ(Database::openFile(path).snapshot(sum).number(u"w"), 200);
    // Results are shared between threads.
    double elsewhere = 0;
    std::thread([&] {
        elsewhere = Database::openFile(path).surveySnapshot(sum).number(u"w");
    }).join();
    EXPECT_EQ(elsewhere, 40);

    const QString replacement = makeFixture(dir.filePath(QStringLiteral("new.mdb")), kSmall);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(replacement, path));
    EXPECT_EQ(Database::openFile(path).surveySnapshot(sum).number(u"w"), 40);
    Database::openFile(path).exec(QStringLiteral("update main set adjwt5 = 1"));
    Database::forgetSurveyResults();
    EXPECT_EQ(Database::openFile(path).surveySnapshot(sum).number(u"w"), 2);

    // A statement that fails is not kept: it fails again, and runs once it can.
    const QString later = QStringLiteral("Select sum([later]) as s from main");
    EXPECT_THROW(Database::openFile(path).surveySnapshot(later), Error);
    Database::openFile(path).exec(QStringLiteral("alter table main add column later REAL"));
    EXPECT_TRUE(Database::openFile(path).surveySnapshot(later).isNull(u"s"));
}
