/*
 * Runs the kesta-makedb program as a child process and inspects the SQLite databases it writes,
 * along with the bundled one. Shared helpers start the program and capture its exit code and
 * stderr, reduce table main to a hash so that two databases compare in one step, and turn records
 * into CSV lines that a test can alter. The first tests query the bundled database for its schema,
 * national totals and sample design. The later ones build databases in temporary folders from a
 * seed or a CSV file, with bad input and a killed run among the cases. Each test opens its own
 * database or folder, so they need no order.
 */
#include "core/database.h"
#include "criteria/composer.h"

#include "support/fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <cmath>
#include <gtest/gtest.h>

using namespace kesta;

namespace {

// Result of one run of the program. A code of -1 marks a run that did not exit normally, which
// keeps a crash apart from success (0) and from an orderly refusal (1).
struct Outcome {
    int code = -1;
    QString err;
};

Outcome makedb(const QStringList& args) {
    QProcess p;
    p.start(test::buildDir() + QStringLiteral("/surveydb/kesta-makedb"), args);
    // Waits for the run to end, ten minutes at most (600000 ms), because the exit code and the
    // whole of stderr are there only then.
    p.waitForFinished(600000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// A hash of every row of main, in stored order.
QByteArray mainHash(const QString& path) {
    Database db = Database::openFile(path);
    // The order by rowid makes the hash depend on row order as well as on values. Column names are
    // not hashed, so a renamed column alone would not change the result.
    Snapshot s = db.snapshot(QStringLiteral("select * from main order by rowid"));
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (; !s.eof(); s.moveNext())
        for (const QString& c : s.columns()) {
            const QVariant v = s.field(c);
            // Null gets a marker with a leading 0x01 byte, so it hashes differently from an empty
            // string and from the text "null".
            h.addData(v.isNull() ? QByteArray("\x01null") : v.toString().toUtf8());
            // A zero byte ends each value. Without it the neighbours "ab", "c" and "a", "bc" would
            // feed the same bytes to the hash.
            h.addData(QByteArray(1, '\0'));
        }
    return h.result();
}

// The condition is pasted into the SQL as it stands. Rows for which it comes out null are not
// counted, as in any where clause.
double count(Database& db, const QString& where) {
    return db.snapshot(QStringLiteral("select count(*) as c from main where ") + where)
        .number(u"c");
}

// Records of the bundled database as the lines of a CSV file, the header first: every column,
// text quoted, numbers written to read back exactly.
QList<QByteArray> csvLines(const QString& where) {
    Database db = Database::openFile(test::bundledDatabase());
    // Despite its name, the argument is the whole tail of the statement: callers pass "order by
    // rowid limit 30" as well as a real where clause.
    Snapshot s = db.snapshot(QStringLiteral("select * from main ") + where);
    QList<QByteArray> out{s.columns().join(QLatin1Char(',')).toUtf8()};
    for (; !s.eof(); s.moveNext()) {
        QStringList row;
        for (const QString& c : s.columns()) {
            const QVariant v = s.field(c);
            // Seventeen significant digits are enough for any double to read back as the same
            // value, which the hash comparisons after an import rely on. Quotes inside a text are
            // not doubled, so the values must hold none.
            row << (v.typeId() == QMetaType::QString
                        ? QLatin1Char('"') + v.toString() + QLatin1Char('"')
                    : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                      : v.toString());
        }
        out << row.join(QLatin1Char(',')).toUtf8();
    }
    return out;
}

// Sets field `column` of every record line to `value`.
QList<QByteArray> withField(QList<QByteArray> lines, const QByteArray& column,
                            const QByteArray& value) {
    // The name must match the header in letter case too, and must be there: indexOf gives -1 for
    // an absent column, which is no valid index below.
    const int at = static_cast<int>(lines[0].split(',').indexOf(column));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // A plain split at commas, so it suits records whose quoted texts contain no comma; one
        // inside a text would shift the later fields.
        QList<QByteArray> f = lines[i].split(',');
        f[at] = value;
        lines[i] = f.join(',');
    }
    return lines;
}

QByteArray write(const QString& path, const QByteArray& content) {
    // The file object goes out of scope on return, which flushes and closes it, so a program
    // started next reads the full content.
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(content);
    return content;
}

// Rounds to the shown number of decimals.
double shown(double v, int decimals) {
    // With v = 4.80512 and three decimals, f is 1000, the product 4805.12 rounds to 4805, and the
    // result is 4.805. Dividing two whole numbers gives the double nearest to that decimal, the
    // same one the literal 4.805 stands for, so tests may compare with EXPECT_EQ.
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

} // namespace

TEST(SurveyDatabase, Schema) {
    Database db = Database::openFile(test::bundledDatabase());
    // Maps column name to declared type for one table. Names are lower-cased as keys because the
    // schema mixes cases; lookups must therefore use lower case.
    auto types = [&db](const char* table) {
        std::map<QString, QString> t;
        Snapshot s = db.snapshot(QStringLiteral("select name, type from pragma_table_info('%1')")
                                     .arg(QLatin1String(table)));
        for (; !s.eof(); s.moveNext())
            t[s.text(u"name").toLower()] = s.text(u"type");
        return t;
    };
    const auto main = types("main");
    const QString text = QStringLiteral(
        "PBA5 owner5 WLCNS5 RFCNS5 OLCN15 OTLT15 HTPMPH5 FURNAC5 SLFCON5 STHW5 BOILER5 PKGHT5 "
        "OTHTEQ5 RCAC5 HTPMPC5 ACWNWL5 CHWT5 CHILLR5 PKGCL5 EVAPCL5 OTCLEQ5 elht15 elht25 "
        "elcool5 elwatr5 nght15 nght25 ngcool5 ngwatr5 fkht15 fkht25 fkcool5 fkwatr5 OCSN5 TMCK5 "
        "VAV5 ECN5 RIN5 WIN5 STW5 TRG5 AWN5 BLDDSM5 RDHTNF5 RDCLNF5 RDHWNF5 RDLTNF5");
    const QString integer = QStringLiteral(
        "n yrconc5 region5 climate5 sqftc5 bulbp5 fluorp5 cflrp5 hidp5 otltp5 stratum5 psu5");
    const QString real = QStringLiteral(
        "adjwt5 sqft5 nwker5 elbtu5 ngbtu5 fkbtu5 stbtu5 hwbtu5 mfbtu5 elexp ngexp fkexp stexp "
        "hwexp bulbs fluors cflrs hids otlts bulbsf fluorsf cflrsf hidsf otltsf glsspc5 nfloor5 "
        "bldlen5 bldwid5");
    // Counts the names listed above, 47 text, 12 integer and 28 real, 87 in all, for the size
    // check after the loop.
    size_t expected = 0;
    const std::pair<QString, const char*> kinds[] = {
        {text, "TEXT"}, {integer, "INTEGER"}, {real, "REAL"}};
    for (const auto& [names, type] : kinds)
        for (const QString& n : names.split(QLatin1Char(' '))) {
            ++expected;
            const auto it = main.find(n.toLower());
            ASSERT_NE(it, main.end()) << n.toStdString();
            EXPECT_EQ(it->second.toStdString(), type) << n.toStdString();
        }
    // The loop proves that each listed column exists; equal sizes prove that main has no further
    // ones. A column added to the schema must be added to the lists too.
    EXPECT_EQ(main.size(), expected);
    // Strict, so that no text ever stands in a number column.
    EXPECT_EQ(
        db.snapshot(QStringLiteral("select strict from pragma_table_list where name = 'main'"))
            .text(u"strict"),
        QStringLiteral("1"));

    const auto sets = types("sets");
    EXPECT_EQ(sets.size(), 45u);
    // Walks the columns that were found, so a text column missing from the table would show up in
    // the count of 45 and not here. The names in the list are lower case to match the keys.
    for (const auto& [name, type] : sets) {
        const bool isText = QStringLiteral("setname fuel electricity gas oil pbas yrs regs sizes "
                                           "zones heating cooling roofs walls lights special "
                                           "owner dsms")
                                .split(QLatin1Char(' '))
                                .contains(name);
        EXPECT_EQ(type.toStdString(), isText ? "TEXT" : "REAL") << name.toStdString();
    }
    // SQLite keeps write-ahead mode in the database file itself, and such a file works with side
    // files next to it. With the delete journal the database is a single file once no write is
    // under way.
    EXPECT_EQ(db.snapshot(QStringLiteral("pragma journal_mode")).text(u"journal_mode"),
              QStringLiteral("delete"));
}

TEST(SurveyDatabase, CalibratedToTheNationalFigures) {
    Database db = Database::openFile(test::bundledDatabase());
    // Criteria as constructed, with nothing set, so the totals cover the whole table; the 6751
    // buildings below confirm that no record is filtered out.
    const Snapshot s = db.snapshot(makesql(Criteria(), u"long"));
    ASSERT_EQ(s.recordCount(), 1);
    EXPECT_EQ(s.number(u"nblds"), 6751);
    const double blds = s.number(u"wttot"), sqft = s.number(u"sqfttot"),
                 workers = s.number(u"nwkertot");
    EXPECT_EQ(shown(blds / 1e6, 3), 4.805);
    EXPECT_EQ(shown(sqft / 1e9, 2), 68.10);
    // Allows one unit in the second decimal; the extra 1e-9 keeps floating-point noise from
    // failing a difference of exactly 0.01.
    EXPECT_NEAR(workers / 1e6, 71.25, 0.01 + 1e-9);

    // Total (trillion Btu), per building (million Btu), per sqft (thousand Btu), per worker
    // (million Btu), cost per sqft (dollars), for electricity, natural gas, fuel oil, steam.
    const struct {
        const char *btu, *exp;
        double total, perBuilding, perSqft, perWorker, cost;
    } fuels[] = {
        {"electot", "elExptot", 2609, 543, 38.31, 36.62, 0.85},
        {"ngtot", "ngExptot", 2174, 452, 31.92, 30.52, 0.15},
        {"fktot", "fkExptot", 272, 57, 4.0, 3.82, 0.02},
        {"sttot", "stExptot", 371, 77, 5.45, 5.21, 0.03},
    };
    for (const auto& f : fuels) {
        // Sums are in thousand Btu, which explains the divisors. For electricity, 2609 trillion
        // Btu is 2.609e12 here: divided by 4.805e6 buildings and 1e3 it gives 543 million Btu, by
        // 68.10e9 square feet 38.31 thousand, and by 71.25e6 workers and 1e3 36.62 million.
        const double btu = s.number(QString::fromLatin1(f.btu));
        SCOPED_TRACE(f.btu);
        EXPECT_NEAR(btu / 1e9, f.total, 1.0);
        EXPECT_NEAR(btu / blds / 1e3, f.perBuilding, 1.0);
        // The one figure given to a single decimal, 4.0, gets a tolerance to match; the others are
        // held to their second decimal.
        EXPECT_NEAR(btu / sqft, f.perSqft, f.perSqft == 4.0 ? 0.1 : 0.01);
        EXPECT_NEAR(btu / workers / 1e3, f.perWorker, 0.01);
        EXPECT_NEAR(s.number(QString::fromLatin1(f.exp)) / sqft, f.cost, 0.01);
    }
    // Hot water has no row in the table of fuels, so it gets bounds instead: above zero and below
    // a fifth of steam, about 74 trillion Btu.
    const double hw = s.number(u"hwtot");
    EXPECT_GT(hw, 0);
    EXPECT_LT(hw, s.number(u"sttot") / 5);
    // The sum of the five sources must equal the stored total. The tolerance of 1e3 is tiny beside
    // totals near 1e12 and takes up the rounding of long sums.
    EXPECT_NEAR(s.number(u"mftot"),
                s.number(u"electot") + s.number(u"ngtot") + s.number(u"fktot") +
                    s.number(u"sttot") + hw,
                1e3);
}

TEST(SurveyDatabase, BehavesLikeASurveySample) {
    Database db = Database::openFile(test::bundledDatabase());
    // Joins the distinct values in sorted order into one string, so one comparison catches missing
    // and unexpected codes alike. Integer columns sort as numbers, which puts 10 and 11 after 9;
    // the text codes keep their leading zeros.
    auto distinct = [&db](const char* col) {
        QStringList v;
        Snapshot s = db.snapshot(
            QStringLiteral("select distinct %1 as v from main order by 1").arg(QLatin1String(col)));
        for (; !s.eof(); s.moveNext())
            v << s.text(u"v");
        return v.join(QLatin1Char(' '));
    };
    EXPECT_EQ(distinct("PBA5"), QStringLiteral("01 02 03 04 05 06 07 08 12 13 14 15 17 20"));
    EXPECT_EQ(distinct("region5"), QStringLiteral("1 2 3 4"));
    EXPECT_EQ(distinct("climate5"), QStringLiteral("1 2 3 4 5"));
    EXPECT_EQ(distinct("sqftc5"), QStringLiteral("2 3 4 5 6 7 8 9"));
    EXPECT_EQ(distinct("yrconc5"), QStringLiteral("1 2 3 4 5 6 7 8 9 10 11"));
    // Compares just the first five characters, so the codes that follow 1, 2 and 3 are left open.
    EXPECT_EQ(distinct("owner5").left(5), QStringLiteral("1 2 3"));

    // Each condition describes a broken record, while its label states the rule, so the expected
    // count is zero. Comparing two truth values with <> finds records where exactly one side
    // holds. Dividing sqft5 by adjwt5 takes the weight out and gives the building's own
    // floorspace: class 3 must lie between 5001 and 10000. The lighting areas are sqft5 times a
    // whole percent, not a fraction, so 1000 at 40 percent is stored as 40000.
    const struct {
        const char* what;
        const char* where;
    } never[] = {
        {"the size class agrees with the floorspace",
         "sqft5 / adjwt5 < (case sqftc5 when 2 then 1001 when 3 then 5001 when 4 then 10001 "
         "when 5 then 25001 when 6 then 50001 when 7 then 100001 when 8 then 200001 else 500001 "
         "end) - 1e-6 or sqft5 / adjwt5 > (case sqftc5 when 2 then 5000 when 3 then 10000 when 4 "
         "then 25000 when 5 then 50000 when 6 then 100000 when 7 then 200000 when 8 then 500000 "
         "else 1e8 end) + 1e-6"},
        {"gas flags agree with gas use", "(ngbtu5 > 0) <> (nght15 = \"1\" or nght25 = \"1\" or "
                                         "ngcool5 = \"1\" or ngwatr5 = \"1\")"},
        {"oil flags agree with oil use", "(fkbtu5 > 0) <> (fkht15 = \"1\" or fkht25 = \"1\" or "
                                         "fkcool5 = \"1\" or fkwatr5 = \"1\")"},
        {"electricity flags need electricity",
         "elbtu5 = 0 and (elht15 = \"1\" or elht25 = \"1\" or elcool5 = \"1\" or elwatr5 = \"1\")"},
        {"district energy needs district equipment",
         "(stbtu5 > 0 or hwbtu5 > 0) <> (STHW5 = \"1\")"},
        {"spending follows use", "(elexp > 0) <> (elbtu5 > 0) or (ngexp > 0) <> (ngbtu5 > 0)"},
        {"all main fuels add up",
         "abs(mfbtu5 - elbtu5 - ngbtu5 - fkbtu5 - stbtu5 - hwbtu5) > 1e-6 * mfbtu5"},
        {"lighting measures follow the shares",
         "(bulbs > 0) <> (bulbp5 > 0) or abs(bulbs * (bulbp5 > 0) - adjwt5 * (bulbp5 > 0)) > 1e-9"
         " or abs(fluorsf - sqft5 * fluorp5) > 1e-6 * sqft5 or abs(hidsf - sqft5 * hidp5) > 1e-6 "
         "* sqft5"},
        {"shares are whole percents", "fluorp5 < 0 or fluorp5 > 100 or typeof(fluorp5) <> "
                                      "'integer'"},
        {"flags are 1 or 2", "STW5 not in (\"1\", \"2\") or CHILLR5 not in (\"1\", \"2\")"},
        {"zones follow regions", "region5 in (1, 2) and climate5 > 3"},
        {"n is one", "n <> 1"},
    };
    for (const auto& c : never)
        EXPECT_EQ(count(db, QString::fromUtf8(c.where)), 0) << c.what;

    // Large buildings: smaller weights, chillers and district steam more often.
    auto share = [&db](const char* cond, const char* where) {
        // A comparison is 1 or 0 in SQLite, so the first sum adds the weights of matching records.
        // With weights 10 and 30 and a match on the second, p is 30 / 40 = 0.75. The second value,
        // w, is the plain mean weight.
        const Snapshot s = db.snapshot(
            QStringLiteral("select sum(adjwt5 * (%1)) / sum(adjwt5) as p, avg(adjwt5) as w from "
                           "main where %2")
                .arg(QLatin1String(cond), QLatin1String(where)));
        return std::pair{s.number(u"p"), s.number(u"w")};
    };
    // Classes up to 4 end at 25000 square feet and classes from 7 start at 100001, so the two
    // groups leave a gap between them and the contrast is clear.
    const auto small = share("CHILLR5 = \"1\"", "sqftc5 <= 4");
    const auto large = share("CHILLR5 = \"1\"", "sqftc5 >= 7");
    EXPECT_GT(large.first, 4 * small.first);
    EXPECT_LT(large.second * 10, small.second);
    EXPECT_GT(share("STHW5 = \"1\"", "sqftc5 >= 7").first,
              3 * share("STHW5 = \"1\"", "sqftc5 <= 4").first);
    // Heating fuel follows the climate: oil in the cold north-east, electricity in the south.
    EXPECT_GT(share("fkht15 = \"1\"", "region5 = 1").first,
              3 * share("fkht15 = \"1\"", "region5 = 3").first);
    // The thresholds are ratios between groups, not fixed shares, so modest changes in the overall
    // level of a fuel do not fail these checks.
    EXPECT_GT(share("elht15 = \"1\"", "climate5 = 5").first,
              2 * share("elht15 = \"1\"", "climate5 = 1").first);

    // Work for the envelope filter, and both bands of a share of exactly 25.
    EXPECT_GT(count(db, QStringLiteral("bldlen5 = 0")), 0);
    EXPECT_GT(count(db, QStringLiteral("nfloor5 >= 1000000")), 0);
    EXPECT_GT(count(db, QStringLiteral("bulbp5 = 25")), 0);
    EXPECT_GT(count(db, QStringLiteral("hwbtu5 > 0")), 0);

    // Quoted codes reach number columns through numeric affinity.
    EXPECT_EQ(count(db, QStringLiteral("[region5] = \"2\"")),
              count(db, QStringLiteral("region5 = 2")));
    // The integer column turns "02" into 2 before comparing; compared as text, the leading zero
    // would match nothing.
    EXPECT_EQ(count(db, QStringLiteral("[sqftc5] = \"02\" OR [sqftc5] = \"09\"")),
              count(db, QStringLiteral("sqftc5 in (2, 9)")));
    // Without this, the equality above could hold with class 9 absent from the sample.
    EXPECT_GT(count(db, QStringLiteral("[sqftc5] = \"09\"")), 0);

    // The design: every stratum has two or more clusters; certainty units stand for one
    // building at most.
    Snapshot strata = db.snapshot(QStringLiteral(
        "select stratum5, count(distinct psu5) as k, max(adjwt5) as w from main group by 1"));
    EXPECT_GE(strata.recordCount(), 32);
    for (; !strata.eof(); strata.moveNext()) {
        // Sampling error is estimated from the differences between clusters within a stratum, and
        // a stratum with a single cluster offers none.
        EXPECT_GE(strata.number(u"k"), 2) << strata.text(u"stratum5").toStdString();
        // Strata whose number ends in 1, such as 11 or 21, are the certainty ones. Their largest
        // weight, not the average, must stay within 1.
        if (static_cast<int>(strata.number(u"stratum5")) % 10 == 1) {
            EXPECT_LE(strata.number(u"w"), 1.0);
        }
    }
}

TEST(SurveyDatabase, GeneratorIsDeterministic) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.mdb")),
                  b = dir.filePath(QStringLiteral("b.mdb")),
                  c = dir.filePath(QStringLiteral("c.mdb")),
                  d = dir.filePath(QStringLiteral("d.mdb"));
    // No seed and no count are given, so this ties the program's defaults to the bundled database:
    // changing a default means building that database anew.
    ASSERT_EQ(makedb({QStringLiteral("--output"), a}).code, 0);
    EXPECT_EQ(mainHash(a), mainHash(test::bundledDatabase()));
    ASSERT_EQ(makedb({QStringLiteral("--output"), b, QStringLiteral("--seed"), QStringLiteral("7"),
                      QStringLiteral("--records"), QStringLiteral("20000")})
                  .code,
              0);
    // The same options as for b in another order; equal hashes show that the order of the
    // arguments has no effect on the draws.
    ASSERT_EQ(makedb({QStringLiteral("--output"), c, QStringLiteral("--records"),
                      QStringLiteral("20000"), QStringLiteral("--seed"), QStringLiteral("7")})
                  .code,
              0);
    EXPECT_EQ(mainHash(b), mainHash(c));
    EXPECT_NE(mainHash(b), mainHash(a));

    // A larger sample keeps the calibration.
    Database db = Database::openFile(b);
    const Snapshot s = db.snapshot(makesql(Criteria(), u"long"));
    EXPECT_EQ(s.number(u"nblds"), 20000);
    EXPECT_EQ(shown(s.number(u"wttot") / 1e6, 3), 4.805);
    EXPECT_EQ(shown(s.number(u"sqfttot") / 1e9, 2), 68.10);
    // Thousand Btu divided by 1e12 gives quadrillion Btu, so this is the 2609 trillion of the
    // bundled sample again, now from 20000 records.
    EXPECT_EQ(shown(s.number(u"electot") / 1e12, 3), 2.609);

    // Bad options: an error on stderr, a non-zero exit, nothing written.
    for (const QStringList& args : {QStringList{QStringLiteral("--records"), QStringLiteral("ten")},
                                    QStringList{QStringLiteral("--records"), QStringLiteral("5")},
                                    QStringList{QStringLiteral("--colour"), QStringLiteral("red")},
                                    QStringList{QStringLiteral("--seed")}}) {
        // A valid output path comes first in each run, so the bad option is what must stop it, and
        // d must still not exist afterwards.
        const Outcome r = makedb(QStringList{QStringLiteral("--output"), d} + args);
        EXPECT_NE(r.code, 0) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_FALSE(QFile::exists(d));
    }
    // The three entries are a.mdb, b.mdb and c.mdb. Hidden names are listed too, so a working
    // folder left by a refused run would raise the count.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
        3);
}

// The table a seed and a record count give, fixed value for value: a rearrangement of the
// generator's code keeps every draw in its order.
TEST(SurveyDatabase, SeedAndCountFixEveryValueOfMain) {
    // The digests are compared as text and must be in lower case, as toHex writes them. A
    // deliberate change to what is drawn, to the column order or to how values turn into text
    // needs new digests.
    struct Case {
        const char* seed;
        const char* records;
        const char* sha256;
    } cases[] = {
        {"1992", "6751", "6f763e8a6bf7bf5ca25bc1068607630c9f133fccf8e920da828987c3decbfa34"},
        {"7", "1500", "9c7e87b7fc37215b6e4545c2d48e71c16bed65978255686e8b1d50ae094bf86c"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        // Seed and count form the file name, such as 7-1500.mdb, so the cases do not write over
        // each other.
        const QString path = dir.filePath(
            QStringLiteral("%1-%2.mdb").arg(QLatin1String(c.seed), QLatin1String(c.records)));
        ASSERT_EQ(
            makedb({QStringLiteral("--output"), path, QStringLiteral("--seed"),
                    QLatin1String(c.seed), QStringLiteral("--records"), QLatin1String(c.records)})
                .code,
            0);
        EXPECT_EQ(mainHash(path).toHex().toStdString(), c.sha256);
    }
}

TEST(SurveyDatabase, CsvImport) {
    QTemporaryDir dir;
    // The bundled records out to CSV, header names in other letter cases, some fields quoted.
    const QString csv = dir.filePath(QStringLiteral("main.csv"));
    {
        // The enclosing block matters: at its end the stream is destroyed before the file, which
        // writes out buffered text and closes main.csv before the program reads it.
        Database db = Database::openFile(test::bundledDatabase());
        Snapshot s = db.snapshot(QStringLiteral("select * from main order by rowid"));
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QTextStream out(&f);
        QStringList head;
        // Columns at even positions, counted from 0, get lower-case names and the others
        // upper-case. The error cases below look for "sqft5" and "ADJWT5" in exactly this
        // spelling, so they depend on the positions of these columns.
        for (int i = 0; i < s.columns().size(); ++i)
            head << (i % 2 ? s.columns()[i].toUpper() : s.columns()[i].toLower());
        out << head.join(QLatin1Char(',')) << "\r\n";
        for (; !s.eof(); s.moveNext()) {
            QStringList row;
            for (const QString& c : s.columns()) {
                const QVariant v = s.field(c);
                row << (v.typeId() == QMetaType::QString
                            ? QLatin1Char('"') + v.toString() + QLatin1Char('"')
                        : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                          : v.toString());
            }
            out << row.join(QLatin1Char(',')) << "\r\n";
        }
    }
    const QString out = dir.filePath(QStringLiteral("kesta.mdb"));
    const Outcome ok = makedb({QStringLiteral("--from-csv"), csv, QStringLiteral("--output"), out});
    ASSERT_EQ(ok.code, 0) << ok.err.toStdString();
    // An equal hash means that each value, each null and the row order survived the trip through
    // text.
    EXPECT_EQ(mainHash(out), mainHash(test::bundledDatabase()));

    // Bad files: the line and the column are named, the old database stays as it was.
    const QByteArray before = mainHash(out);
    QFile whole(csv);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // Splitting at the line feed leaves the carriage return on each line, hence the trimmed()
    // before the header names are taken.
    const QList<QByteArray> lines = whole.readAll().split('\n');
    const QList<QByteArray> header = lines[0].trimmed().split(',');
    // Messages count columns from 1. The added one also turns the -1 of a missing name into 0,
    // which the next check catches.
    const int sqftColumn = static_cast<int>(header.indexOf("sqft5")) + 1;
    ASSERT_GT(sqftColumn, 0);
    // Writes to the same output as the good import, so each failing run meets an existing database
    // that it must leave untouched. The file is closed first, since another process reads it.
    auto badFile = [&](const QByteArray& content) {
        const QString bad = dir.filePath(QStringLiteral("bad.csv"));
        QFile f(bad);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        f.close();
        return makedb({QStringLiteral("--from-csv"), bad, QStringLiteral("--output"), out});
    };
    QList<QByteArray> broken = lines.mid(0, 4);
    QList<QByteArray> fields = broken[2].split(',');
    fields[sqftColumn - 1] = "12x";
    broken[2] = fields.join(',');
    // Each content has one defect, and the words pin where it is reported. A record cut before its
    // last comma is reported at the column of the missing field; a missing header name is reported
    // one past the last column.
    const struct {
        QByteArray content;
        QString words;
    } bad[] = {
        {broken.join('\n'),
         QStringLiteral("line 3, column %1: sqft5 takes a number, not \"12x\"").arg(sqftColumn)},
        {lines[0] + "\n" + lines[1].left(lines[1].lastIndexOf(',')) + "\n",
         QStringLiteral("line 2, column %1").arg(header.size())},
        {QByteArray(lines[0]).replace("ADJWT5", "weight") + "\n" + lines[1] + "\n",
         QStringLiteral("line 1, column %1: the header lacks the column adjwt5")
             .arg(header.size() + 1)},
        {lines[0] + "\n", QStringLiteral("line 2, column 1: the file holds no records")},
        {lines[0] + "\n" + lines[1].left(lines[1].indexOf(',') + 1) + "\"unclosed\n",
         QStringLiteral("line 2, column 2: a quoted field has no closing quote")},
    };
    for (const auto& b : bad) {
        const Outcome r = badFile(b.content);
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains(b.words))
            << r.err.toStdString() << " / " << b.words.toStdString();
        // Checked after each case, so a run that damages the old database is caught at the case
        // that did it.
        EXPECT_EQ(mainHash(out), before);
    }
    const Outcome missing =
        makedb({QStringLiteral("--from-csv"), dir.filePath(QStringLiteral("no.csv")),
                QStringLiteral("--output"), out});
    EXPECT_NE(missing.code, 0);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("no.csv")));
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
        3); // main.csv, bad.csv, kesta.mdb: no working folder left behind
}

// Files as spreadsheets and other tools write them, and files that a careless or hostile
// source makes: each is read as it should be or refused with a short message.
TEST(SurveyDatabase, CsvImportOfAwkwardFiles) {
    QTemporaryDir dir;
    const QList<QByteArray> lines = csvLines(QStringLiteral("order by rowid limit 30"));
    const QString csv = dir.filePath(QStringLiteral("in.csv"));
    const QString reference = dir.filePath(QStringLiteral("reference.mdb"));
    // The reference comes from the same 30 records with plain line feeds, so the cases that
    // succeed differ from it in nothing but byte-order mark and line ends.
    write(csv, lines.join('\n') + '\n');
    ASSERT_EQ(
        makedb({QStringLiteral("--from-csv"), csv, QStringLiteral("--output"), reference}).code, 0);
    const int yearColumn = static_cast<int>(lines[0].split(',').indexOf("yrconc5")) + 1;
    const int sqftColumn = static_cast<int>(lines[0].split(',').indexOf("sqft5")) + 1;
    ASSERT_GT(sqftColumn, 0);
    // One digit followed by 1048576 letters. The message may quote just the first 60 characters,
    // the 1 and 59 x, and then "...".
    const QByteArray runaway = "1" + QByteArray(1 << 20, 'x');

    struct Case {
        const char* name;
        QByteArray content;
        QString error; // empty: the import succeeds and stores the reference's records
    };
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF" + lines.join('\n') + '\n', {}},
        {"carriage returns alone", lines.join('\r') + '\r', {}},
        {"carriage returns alone, no last one", lines.join('\r'), {}},
        {"mark and Windows line ends", "\xEF\xBB\xBF" + lines.join("\r\n"), {}},
        {"a year beyond every integer", withField(lines, "yrconc5", "1e30").join('\n'),
         QStringLiteral("line 2, column %1: yrconc5 takes a whole number, not \"1e30\"")
             .arg(yearColumn)},
        {"twenty digits", withField(lines, "yrconc5", "99999999999999999999").join('\n'),
         QStringLiteral("line 2, column %1: yrconc5 takes a whole number, not "
                        "\"99999999999999999999\"")
             .arg(yearColumn)},
        {"a runaway field", withField(lines, "sqft5", runaway).join('\n'),
         QStringLiteral("line 2, column %1: sqft5 takes a number, not \"1").arg(sqftColumn) +
             QString(59, QLatin1Char('x')) + QStringLiteral("...\"")},
        {"an empty file", "", QStringLiteral("in.csv: the file is empty")},
        {"a mark alone", "\xEF\xBB\xBF", QStringLiteral("in.csv: the file is empty")},
    };
    const QString out = dir.filePath(QStringLiteral("kesta.mdb"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting without an output keeps a success from passing on the previous case's file and
        // lets a failure prove that nothing was created.
        QFile::remove(out);
        write(csv, c.content);
        const Outcome r =
            makedb({QStringLiteral("--from-csv"), csv, QStringLiteral("--output"), out});
        if (c.error.isEmpty()) {
            ASSERT_EQ(r.code, 0) << r.err.toStdString();
            EXPECT_EQ(mainHash(out), mainHash(reference));
        } else {
            // Exactly 1, not merely non-zero: a crash is reported as -1 and must not pass for a
            // refusal.
            EXPECT_EQ(r.code, 1);
            EXPECT_TRUE(r.err.contains(c.error)) << r.err.left(300).toStdString();
            EXPECT_LT(r.err.size(), 400) << r.err.left(300).toStdString();
            EXPECT_FALSE(r.err.contains(QStringLiteral("line 0")));
            EXPECT_FALSE(QFile::exists(out));
        }
    }

    // The largest 64-bit integer is a whole number like any other and is stored exactly.
    write(csv, withField(lines, "yrconc5", "9223372036854775807").join('\n'));
    ASSERT_EQ(makedb({QStringLiteral("--from-csv"), csv, QStringLiteral("--output"), out}).code, 0);
    // Read as text on purpose. A double has 53 bits of precision and would turn this value, 2^63 -
    // 1, into 9223372036854775808.
    EXPECT_EQ(Database::openFile(out)
                  .snapshot(QStringLiteral("select yrconc5 from main limit 1"))
                  .text(u"yrconc5"),
              QStringLiteral("9223372036854775807"));
}

// A survey of two records, an office and a warehouse outside the Midwest, both privately owned
// outside the South: only the sample sets that hold one of them are stored, each with its own
// figures, and the others are named as left out.
TEST(SurveyDatabase, CsvImportOfAFewRecordsStoresOnlySetsWithBuildings) {
    QTemporaryDir dir;
    // PBA5 and owner5 are text columns, so their codes are quoted and compared as text, while
    // region5 is a number.
    const QList<QByteArray> office =
        csvLines(QStringLiteral("where PBA5 = '02' and region5 = 1 and owner5 > '3' limit 1"));
    const QList<QByteArray> warehouse =
        csvLines(QStringLiteral("where PBA5 = '05' and region5 = 1 and owner5 > '3' limit 1"));
    // Two lines mean the header and one record; fewer would mean that the bundled sample has no
    // such building.
    ASSERT_EQ(office.size(), 2);
    ASSERT_EQ(warehouse.size(), 2);
    const QString csv = dir.filePath(QStringLiteral("two.csv"));
    // The header goes in once; both lists come from the same select, so the warehouse record fits
    // the office header.
    write(csv, office[0] + '\n' + office[1] + '\n' + warehouse[1] + '\n');
    const QString out = dir.filePath(QStringLiteral("kesta.mdb"));
    const Outcome r = makedb({QStringLiteral("--from-csv"), csv, QStringLiteral("--output"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("Sorry"))) << r.err.toStdString();
    for (const char* left : {"Schools Built Before 1950", "Large Hospitals (Over 200,000 SqFt)",
                             "Federal Buildings, South", "Warehouses, Midwest"})
        EXPECT_TRUE(r.err.contains(
            QStringLiteral("\"%1\", so it is not stored").arg(QString::fromUtf8(left))))
            << left << ": " << r.err.toStdString();

    Database db = Database::openFile(out);
    Snapshot s = db.snapshot(QStringLiteral("select setname, bldcount from sets order by setname"));
    QStringList stored;
    for (; !s.eof(); s.moveNext())
        stored << s.text(u"setname") + QLatin1Char('=') + s.text(u"bldcount");
    // All Buildings counts both records and Offices one; the warehouse adds no set of its own. The
    // parentheses around the list keep the macro from splitting it at its commas.
    EXPECT_EQ(stored,
              (QStringList{QStringLiteral("All Buildings=2"), QStringLiteral("Offices=1")}));
}

// A run killed while it works leaves its working folder; the next run beside the same output
// removes it, and leaves alone the folder of a run still at work.
TEST(SurveyDatabase, WorkingFoldersOfKilledRunsAreRemoved) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("kesta.mdb"));
    // Lists the folders anew at each call. The names start with a dot, so they are found only with
    // the Hidden flag, and they come back sorted by name.
    auto workFolders = [&] {
        return QDir(dir.path())
            .entryList({QStringLiteral(".kesta-makedb-*")},
                       QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    };

    QProcess killed;
    // The large record count keeps this run busy long enough to be killed before it finishes.
    killed.start(
        test::buildDir() + QStringLiteral("/surveydb/kesta-makedb"),
        {QStringLiteral("--records"), QStringLiteral("400000"), QStringLiteral("--output"), out});
    ASSERT_TRUE(killed.waitForStarted());
    // Its folder and lock exist before the first record is drawn.
    for (int i = 0;
         i < 500 && (workFolders().isEmpty() ||
                     !QFile::exists(dir.filePath(workFolders()[0] + QStringLiteral("/lock"))));
         ++i)
        QThread::msleep(10);
    // The loop above waits up to 500 times 10 ms, five seconds; if no folder has appeared by then
    // the test stops here, before the name is used.
    ASSERT_EQ(workFolders().size(), 1);
    const QString left = workFolders()[0];
    killed.kill();
    // The process must be gone before the next run starts, or its lock would still belong to a
    // live process.
    killed.waitForFinished();

    // A folder in use: its lock is held by this process.
    QDir(dir.path()).mkdir(QStringLiteral(".kesta-makedb-inuse"));
    QLockFile inUse(dir.filePath(QStringLiteral(".kesta-makedb-inuse/lock")));
    // Zero switches off expiry by age, so the lock counts as held for as long as this process
    // keeps it.
    inUse.setStaleLockTime(0);
    ASSERT_TRUE(inUse.tryLock(0));
    // A folder made a moment ago whose run has not yet locked it.
    QDir(dir.path()).mkdir(QStringLiteral(".kesta-makedb-fresh"));

    const Outcome r = makedb(
        {QStringLiteral("--records"), QStringLiteral("100"), QStringLiteral("--output"), out});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(left)) << r.err.toStdString();
    // The killed run's folder is gone and the other two remain, including the new one that has no
    // lock file at all.
    EXPECT_EQ(workFolders(), (QStringList{QStringLiteral(".kesta-makedb-fresh"),
                                          QStringLiteral(".kesta-makedb-inuse")}));
    // Clearing up must not get in the way of the run's own work: its 100 records are in the
    // output.
    EXPECT_EQ(Database::openFile(out)
                  .snapshot(QStringLiteral("select count(*) as c from main"))
                  .number(u"c"),
              100);
}
