// The column store's answers to the program's statements on `main` against the engine's own
// rows: the same columns, types and values to the last bit, for random criteria.
#include "survey/answers.h"

#include "criteria/composer.h"
#include "graphs/distribution.h"
#include "graphs/timegraph.h"
#include "survey/answers_fixture.h"
#include "survey/survey_sources.h"
#include "tools/envelope.h"

#include <QFile>
#include <QTemporaryDir>
#include <bit>
#include <gtest/gtest.h>
#include <optional>

using namespace kesta;
using namespace kesta::test;

namespace {

const char* const kDistributionMeasures[] = {
    "Total Sq. Ft.", "Number of Buildings", "Average Building Size", "KBtus Per SqFt",
    "MBtus Per Bld", "MBtus Per Worker",    "TBtus Total Energy",    "Energy Cost Per SqFt"};

/// Every statement the routines run on `main` for these criteria: Show New Set's, a
/// distribution of each kind in one of its measures, both construction-date charts in one of
/// theirs, and the envelope's.
std::vector<SurveyQuestion> questions(const Criteria& boxes, Draws& d) {
    std::vector<SurveyQuestion> out;
    auto add = [&](SurveyQuestion::Kind k, const QString& statement) {
        SurveyQuestion q;
        q.kind = k;
        q.boxes = boxes;
        q.statement = statement;
        out.push_back(q);
    };
    QString clause = makesql(boxes, u"short");
    if (clause.size() < 10)
        clause.clear();
    add(SurveyQuestion::Kind::Aggregate, makesql(boxes, u"long"));
    for (const char* column : {"PBA5", "REGION5", "Region5", "YRCONC5"}) {
        const QString c = QString::fromLatin1(column);
        add(SurveyQuestion::Kind::Distribution,
            distributionStatement(c, QLatin1String(kDistributionMeasures[d.below(8)]), clause) +
                QStringLiteral(" Order by [") + c + QLatin1Char(']'));
    }
    add(SurveyQuestion::Kind::TimeAll, timeAllStatement(d.below(5), clause));
    add(SurveyQuestion::Kind::TimeByActivity, timeByActivityStatement(d.below(5), clause));
    add(SurveyQuestion::Kind::Envelope, envelopeStatement(boxes));
    return out;
}

/// The engine's rows, or the text of its failure.
struct Rows {
    std::optional<Snapshot> rows;
    std::string error;
};

Rows engineRows(const Database& db, const QString& statement) {
    try {
        return {db.snapshot(statement), {}};
    } catch (const Error& e) {
        return {std::nullopt, e.what()};
    }
}

Rows storeRows(const Loaded& l, const SurveyQuestion& q) {
    const std::optional<StoreAnswer> a = StoreAnswer::plan(*l.store, *l.bitmaps, q);
    if (!a)
        return {std::nullopt, "not answered"};
    try {
        return {a->run(), {}};
    } catch (const Error& e) {
        return {std::nullopt, e.what()};
    }
}

/// The same column names, rows, types and values, doubles to the bit.
void expectSameRows(const Snapshot& got, const Snapshot& want, const std::string& what) {
    ASSERT_EQ(got.columns(), want.columns()) << what;
    ASSERT_EQ(got.recordCount(), want.recordCount()) << what;
    Snapshot g = got, w = want;
    for (g.moveFirst(), w.moveFirst(); !w.eof(); g.moveNext(), w.moveNext())
        for (const QString& c : want.columns()) {
            const QVariant a = g.field(c), b = w.field(c);
            const std::string at =
                what + " row " + std::to_string(w.position()) + " " + c.toStdString();
            ASSERT_EQ(a.isNull(), b.isNull()) << at;
            if (b.isNull())
                continue;
            ASSERT_EQ(a.typeId(), b.typeId()) << at;
            if (b.typeId() == QMetaType::Double)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(a.toDouble()),
                          std::bit_cast<std::uint64_t>(b.toDouble()))
                    << at << ": " << a.toDouble() << " against " << b.toDouble();
            else
                EXPECT_EQ(a, b) << at;
        }
}

void expectAnswersAsTheEngine(const Loaded& l, const SurveyQuestion& q, const std::string& what) {
    const Rows want = engineRows(l.db, q.statement);
    const Rows got = storeRows(l, q);
    ASSERT_TRUE(want.rows) << what << ": the engine failed: " << want.error;
    ASSERT_TRUE(got.rows) << what << ": " << got.error << "\n" << q.statement.toStdString();
    expectSameRows(*got.rows, *want.rows, what);
}

class RandomCriteria : public ::testing::TestWithParam<Source> {};

// Random criteria of every group, fuel and lighting boxes among them, and the sets they make
// down to empty ones and one of a single building: every statement's rows as the engine's.
TEST_P(RandomCriteria, EveryStatementAnsweredAsTheEngineAnswersIt) {
    const Source& s = GetParam();
    std::optional<SurveyFixture> fixture;
    if (!s.bundled)
        fixture.emplace(s.options);
    const Loaded l(s.bundled ? bundledDatabase() : fixture->path());
    Draws d(0x5eed + static_cast<std::uint64_t>(s.options.every));
    int empty = 0, single = 0, cases = 0;
    std::array<int, kGroupCount> restricted{};
    for (int k = 0; k < 400 && (cases < 60 || empty == 0 || single == 0); ++k) {
        // Wider sets first, then narrower ones, down to sets of one building or none.
        const Criteria boxes = randomCriteria(d, k < 40 ? 15 : 45);
        const std::optional<RecordSet> domain = l.bitmaps->select(boxes);
        ASSERT_TRUE(domain) << k;
        const std::size_t records = domain->count();
        // Past the first cases, only the small sets still wanted are worth the engine's time.
        if (cases >= 60 && !(records == 0 && empty == 0) && !(records == 1 && single == 0))
            continue;
        empty += records == 0;
        single += records == 1;
        ++cases;
        for (const GroupDef& g : allGroups())
            restricted[static_cast<size_t>(gi(g.id))] += !boxes.ticked(g.anyGroup, g.anyIndex);
        for (const SurveyQuestion& q : questions(boxes, d))
            expectAnswersAsTheEngine(l, q,
                                     "case " + std::to_string(k) + " (" + std::to_string(records) +
                                         " records) " + q.statement.left(40).toStdString());
        if (testing::Test::HasFatalFailure())
            return;
    }
    EXPECT_GT(empty, 0);
    EXPECT_GT(single, 0);
    for (const GroupDef& g : allGroups())
        EXPECT_GT(restricted[static_cast<size_t>(gi(g.id))], 3) << g.qname().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sources, RandomCriteria, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return sourceTestName(info.param); });

/// A table whose summed columns take any type: Nulls, integers beside reals, integers large
/// enough for a sum of them to overflow.
QString writeTypesDatabase(const QString& path) {
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return path;
        file.close();
        Database db = Database::openFile(path);
        QStringList defs;
        for (int v = 0; v < kColumnVarCount; ++v)
            defs << varColumn(static_cast<Var>(v)); // no type: values keep theirs
        db.exec(QStringLiteral("create table main (") + defs.join(QStringLiteral(", ")) +
                QStringLiteral(", PBA5 text, region5 integer, yrconc5 integer, glsspc5, nfloor5, "
                               "bldlen5, bldwid5)"));
        db.exec(QStringLiteral("create table sets (setname text)"));
        Transaction t(db);
        for (int r = 0; r < 40; ++r) {
            QVariantList v;
            for (int c = 0; c < kColumnVarCount; ++c) {
                const Var var = static_cast<Var>(c);
                QVariant x = 0.25 * (r + 1) * (c + 3) + 1.0 / (r + 7);
                if (var == Var::n)
                    x = r % 9 == 4 ? QVariant(1.5) : QVariant(1); // integers, and one real
                else if (var == Var::adjwt5)
                    x = r % 5 == 0 ? QVariant(r + 10) : QVariant(100.5 + r);
                else if (var == Var::hwexp && r % 3 != 2)
                    x = QVariant(); // Null but in one record of three
                else if (var == Var::stexp)
                    x = QVariant(); // Null everywhere
                else if (var == Var::cflrs)
                    x = QVariant(qlonglong(r % 4 == 1 ? (1LL << 62) : r)); // sums may overflow
                else if (var == Var::fkexp && r % 2 == 0)
                    x = QVariant(qlonglong(r)); // integers beside reals
                v << x;
            }
            v << QStringLiteral("%1").arg(1 + r % 3, 2, 10, QLatin1Char('0')) << 1 + r % 4
              << 1 + r % 11;
            v << (r % 4 ? QVariant(1 + r % 3) : QVariant()) << 1 + r % 5
              << (r % 6 ? QVariant(30.0 + r) : QVariant(0)) << 20 + r;
            insertRow(db, QStringLiteral("main"), v);
        }
        t.commit();
    }
    return path;
}

Criteria ticked(std::initializer_list<std::pair<G, int>> ticks) {
    Criteria b;
    for (const auto& [g, i] : ticks) {
        b.set(groupDef(g).anyGroup, 0, 0);
        b.set(g, i, 1);
    }
    return b;
}

// Where only some records hold a number the sum leaves the others out; where none does it is
// Null; integers sum as integers (and overflow as the engine's do, or not where a real came
// first), a quotient by zero is Null.
TEST(StoreAnswers, NullsIntegersAndOverflowAsTheEngine) {
    ensureCoreApplication();
    QTemporaryDir dir;
    const Loaded l(writeTypesDatabase(dir.filePath(QStringLiteral("kesta.mdb"))));
    const ColumnFacts& n = *l.store->numberColumn(u"n")->facts;
    EXPECT_EQ(n.values, ColumnFacts::Values::Mixed);
    EXPECT_EQ(l.store->numberColumn(u"cflrs")->facts->values, ColumnFacts::Values::Integer);
    EXPECT_EQ(l.store->numberColumn(u"stexp")->facts->nulls.count(), 40u);

    const std::pair<const char*, Criteria> sets[] = {
        {"all", Criteria()},
        {"activity 01", ticked({{G::PBA, 1}})},    // PBA5 "01": one record of three
        {"region 1", ticked({{G::theRegion, 1}})}, // holds records whose cflrs overflows
        {"region 3", ticked({{G::theRegion, 3}})}, // every n an integer
        {"region 2", ticked({{G::theRegion, 2}})},
        {"no region", ticked({{G::theRegion, 1}, {G::theRegion, 2}})},
        {"none", ticked({{G::Theyr, 1}, {G::theRegion, 2}, {G::PBA, 2}})},
    };
    const QString statements[] = {
        QStringLiteral("Select sum([n]) as a, sum([adjwt5]) as b, sum([hwexp]) as c, sum([stexp]) "
                       "as d, sum([fkexp]) as e, sum([n])/sum([n]) as f, sum([stexp]) + "
                       "sum([n]) as g, sum([adjwt5]) / (sum([n]) - sum([n])) as h, 7 / 2 as i, "
                       "sum([n]) * 3 - 1 as j from main"),
        QStringLiteral("Select [PBA5], sum([cflrs]) as s, sum([hwexp]) as t from main Group by "
                       "[PBA5] Order by [PBA5]"),
        QStringLiteral("Select [yrconc5], [pba5], sum([n]) as s from main Group by [yrconc5], "
                       "[pba5] Order by [pba5]"),
    };
    for (const auto& [name, boxes] : sets)
        for (const QString& sql : statements) {
            SurveyQuestion q;
            q.kind = SurveyQuestion::Kind::Distribution;
            q.boxes = boxes;
            QString clause = makesql(boxes, u"short");
            q.statement =
                clause.size() < 10 ? sql
                : sql.contains(QLatin1String(" Group by"))
                    ? QString(sql).replace(QLatin1String(" Group by"),
                                           QLatin1Char(' ') + clause + QLatin1String(" Group by"))
                    : sql + QLatin1Char(' ') + clause;
            const Rows want = engineRows(l.db, q.statement);
            const Rows got = storeRows(l, q);
            const std::string what = std::string(name) + ": " + q.statement.toStdString();
            ASSERT_EQ(got.rows.has_value(), want.rows.has_value())
                << what << "\nengine: " << want.error << "\nstore: " << got.error;
            if (want.rows)
                expectSameRows(*got.rows, *want.rows, what);
            else
                EXPECT_NE(want.error.find("integer overflow"), std::string::npos) << what;
        }
    // The envelope's condition leaves out the buildings without a length.
    SurveyQuestion e;
    e.kind = SurveyQuestion::Kind::Envelope;
    e.statement = envelopeStatement(e.boxes);
    expectAnswersAsTheEngine(l, e, "envelope");
}

// The store answers the statements it can read and leaves the rest to the engine, which then
// fails or answers them in its own words.
TEST(StoreAnswers, WhatTheStoreCannotReadGoesToTheEngine) {
    ensureCoreApplication();
    const Loaded l(bundledDatabase());
    const Criteria office = ticked({{G::PBA, 7}});
    Criteria invalid = office;
    invalid.set(G::PBA, 7, 0); // a group restricted without a box: no valid clause
    const QString where = makesql(office, u"short");
    const struct {
        const char* name;
        Criteria boxes;
        SurveyQuestion::Kind kind;
        QString statement;
    } cases[] = {
        {"a column the store does not hold", office, SurveyQuestion::Kind::Distribution,
         QStringLiteral("Select sum([bulbp5]) as x from main ") + where},
        {"another table", office, SurveyQuestion::Kind::Distribution,
         QStringLiteral("Select sum([nblds]) as x from sets ") + where},
        {"an ordering down", office, SurveyQuestion::Kind::Distribution,
         QStringLiteral("Select [PBA5], sum([n]) as x from main ") + where +
             QStringLiteral(" Group by [PBA5] Order by [PBA5] desc")},
        {"a bare column not grouped", office, SurveyQuestion::Kind::Distribution,
         QStringLiteral("Select [PBA5], sum([n]) as x from main ") + where},
        {"no valid clause", invalid, SurveyQuestion::Kind::Aggregate, makesql(invalid, u"long")},
        {"the statement of other criteria", office, SurveyQuestion::Kind::Aggregate,
         makesql(Criteria(), u"long")},
        {"a clause that is not the criteria's", office, SurveyQuestion::Kind::TimeAll,
         timeAllStatement(0, makesql(ticked({{G::PBA, 8}}), u"short"))},
    };
    for (const auto& c : cases) {
        SurveyQuestion q;
        q.kind = c.kind;
        q.boxes = c.boxes;
        q.statement = c.statement;
        EXPECT_FALSE(StoreAnswer::plan(*l.store, *l.bitmaps, q)) << c.name;
    }
}

} // namespace
