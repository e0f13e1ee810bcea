#include "criteria/composer.h"
#include "results/engine.h"

#include "support/fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <cmath>
#include <gtest/gtest.h>

using namespace kesta;

namespace {

struct Outcome {
    int code = -1;
    QString err;
};

Outcome makedb(const QStringList& args) {
    QProcess p;
    p.start(test::buildDir() + QStringLiteral("/surveydb/kesta-makedb"), args);
    p.waitForFinished(600000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// A hash of every row of main, in stored order.
QByteArray mainHash(const QString& path) {
    Database db = Database::openFile(path);
    Snapshot s = db.snapshot(QStringLiteral("select * from main order by rowid"));
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (; !s.eof(); s.moveNext())
        for (const QString& c : s.columns()) {
            const QVariant v = s.field(c);
            h.addData(v.isNull() ? QByteArray("\x01null") : v.toString().toUtf8());
            h.addData(QByteArray(1, '\0'));
        }
    return h.result();
}

double count(Database& db, const QString& where) {
    return db.snapshot(QStringLiteral("select count(*) as c from main where ") + where)
        .number(u"c");
}

// Rounds to the shown number of decimals.
double shown(double v, int decimals) {
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

} // namespace

TEST(SurveyDatabase, Schema) {
    Database db = Database::openFile(test::bundledDatabase());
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
    EXPECT_EQ(main.size(), expected);

    const auto sets = types("sets");
    EXPECT_EQ(sets.size(), 45u);
    for (const auto& [name, type] : sets) {
        const bool isText = QStringLiteral("setname fuel electricity gas oil pbas yrs regs sizes "
                                           "zones heating cooling roofs walls lights special "
                                           "owner dsms")
                                .split(QLatin1Char(' '))
                                .contains(name);
        EXPECT_EQ(type.toStdString(), isText ? "TEXT" : "REAL") << name.toStdString();
    }
    EXPECT_EQ(db.snapshot(QStringLiteral("pragma journal_mode")).text(u"journal_mode"),
              QStringLiteral("delete"));
}

TEST(SurveyDatabase, CalibratedToTheNationalFigures) {
    Database db = Database::openFile(test::bundledDatabase());
    const Snapshot s = db.snapshot(makesql(Criteria(), u"long"));
    ASSERT_EQ(s.recordCount(), 1);
    EXPECT_EQ(s.number(u"nblds"), 6751);
    const double blds = s.number(u"wttot"), sqft = s.number(u"sqfttot"),
                 workers = s.number(u"nwkertot");
    EXPECT_EQ(shown(blds / 1e6, 3), 4.805);
    EXPECT_EQ(shown(sqft / 1e9, 2), 68.10);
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
        const double btu = s.number(QString::fromLatin1(f.btu));
        SCOPED_TRACE(f.btu);
        EXPECT_NEAR(btu / 1e9, f.total, 1.0);
        EXPECT_NEAR(btu / blds / 1e3, f.perBuilding, 1.0);
        EXPECT_NEAR(btu / sqft, f.perSqft, f.perSqft == 4.0 ? 0.1 : 0.01);
        EXPECT_NEAR(btu / workers / 1e3, f.perWorker, 0.01);
        EXPECT_NEAR(s.number(QString::fromLatin1(f.exp)) / sqft, f.cost, 0.01);
    }
    const double hw = s.number(u"hwtot");
    EXPECT_GT(hw, 0);
    EXPECT_LT(hw, s.number(u"sttot") / 5);
    EXPECT_NEAR(s.number(u"mftot"),
                s.number(u"electot") + s.number(u"ngtot") + s.number(u"fktot") +
                    s.number(u"sttot") + hw,
                1e3);
}

TEST(SurveyDatabase, BehavesLikeASurveySample) {
    Database db = Database::openFile(test::bundledDatabase());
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
    EXPECT_EQ(distinct("owner5").left(5), QStringLiteral("1 2 3"));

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
        const Snapshot s = db.snapshot(
            QStringLiteral("select sum(adjwt5 * (%1)) / sum(adjwt5) as p, avg(adjwt5) as w from "
                           "main where %2")
                .arg(QLatin1String(cond), QLatin1String(where)));
        return std::pair{s.number(u"p"), s.number(u"w")};
    };
    const auto small = share("CHILLR5 = \"1\"", "sqftc5 <= 4");
    const auto large = share("CHILLR5 = \"1\"", "sqftc5 >= 7");
    EXPECT_GT(large.first, 4 * small.first);
    EXPECT_LT(large.second * 10, small.second);
    EXPECT_GT(share("STHW5 = \"1\"", "sqftc5 >= 7").first,
              3 * share("STHW5 = \"1\"", "sqftc5 <= 4").first);
    // Heating fuel follows the climate: oil in the cold north-east, electricity in the south.
    EXPECT_GT(share("fkht15 = \"1\"", "region5 = 1").first,
              3 * share("fkht15 = \"1\"", "region5 = 3").first);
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
    EXPECT_EQ(count(db, QStringLiteral("[sqftc5] = \"02\" OR [sqftc5] = \"09\"")),
              count(db, QStringLiteral("sqftc5 in (2, 9)")));
    EXPECT_GT(count(db, QStringLiteral("[sqftc5] = \"09\"")), 0);

    // The design: every stratum has two or more clusters; certainty units stand for one
    // building at most.
    Snapshot strata = db.snapshot(QStringLiteral(
        "select stratum5, count(distinct psu5) as k, max(adjwt5) as w from main group by 1"));
    EXPECT_GE(strata.recordCount(), 32);
    for (; !strata.eof(); strata.moveNext()) {
        EXPECT_GE(strata.number(u"k"), 2) << strata.text(u"stratum5").toStdString();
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
    ASSERT_EQ(makedb({QStringLiteral("--output"), a}).code, 0);
    EXPECT_EQ(mainHash(a), mainHash(test::bundledDatabase()));
    ASSERT_EQ(makedb({QStringLiteral("--output"), b, QStringLiteral("--seed"), QStringLiteral("7"),
                      QStringLiteral("--records"), QStringLiteral("20000")})
                  .code,
              0);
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
    EXPECT_EQ(shown(s.number(u"electot") / 1e12, 3), 2.609);

    // Bad options: an error on stderr, a non-zero exit, nothing written.
    for (const QStringList& args : {QStringList{QStringLiteral("--records"), QStringLiteral("ten")},
                                    QStringList{QStringLiteral("--records"), QStringLiteral("5")},
                                    QStringList{QStringLiteral("--colour"), QStringLiteral("red")},
                                    QStringList{QStringLiteral("--seed")}}) {
        const Outcome r = makedb(QStringList{QStringLiteral("--output"), d} + args);
        EXPECT_NE(r.code, 0) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_FALSE(QFile::exists(d));
    }
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
        3);
}

TEST(SurveyDatabase, CsvImport) {
    QTemporaryDir dir;
    // The bundled records out to CSV, header names in other letter cases, some fields quoted.
    const QString csv = dir.filePath(QStringLiteral("main.csv"));
    {
        Database db = Database::openFile(test::bundledDatabase());
        Snapshot s = db.snapshot(QStringLiteral("select * from main order by rowid"));
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QTextStream out(&f);
        QStringList head;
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
    EXPECT_EQ(mainHash(out), mainHash(test::bundledDatabase()));

    // Bad files: the line and the column are named, the old database stays as it was.
    const QByteArray before = mainHash(out);
    QFile whole(csv);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = whole.readAll().split('\n');
    const QList<QByteArray> header = lines[0].trimmed().split(',');
    const int sqftColumn = static_cast<int>(header.indexOf("sqft5")) + 1;
    ASSERT_GT(sqftColumn, 0);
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
