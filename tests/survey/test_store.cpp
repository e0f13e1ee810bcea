/*
 * Tests that a loaded survey store agrees with its database file: the test runs SQL on the same
 * file and compares columns, design units and classification codes with the rows that come back.
 * Other tests compare loads on one and five threads, and check the errors for unreadable files,
 * stops and failing allocations. The scan tests run detail::scanMain on its own: its allocate
 * callback receives the record count and sizes the output, then the sinks receive rows with their
 * position in the table. The writer test makes two threads take turns through semaphores, so the
 * order of their steps matters.
 */
#include "survey/store.h"

#include "survey/bitmaps.h"
#include "survey/estimate.h"
#include "survey/scan.h"
#include "survey/survey_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <semaphore>
#include <sqlite3.h>
#include <thread>

using namespace kesta;
using kesta::test::SurveyFixture;

namespace {

std::string text(const std::exception& e) {
    // Copied into a string, so the text outlives the exception it came from.
    return e.what();
}

/// Injects a fault into the allocations of the passes over the table while it lives.
struct AllocateFault {
    explicit AllocateFault(std::function<void(std::size_t)> f) {
        // The hook is one setting outside this object, so only one AllocateFault should live at a
        // time: whichever ends first clears the hook for both.
        detail::setAllocateFault(std::move(f));
    }
    ~AllocateFault() { detail::setAllocateFault({}); }
    // A copy's destructor would clear the hook while the original still counts on it.
    AllocateFault(const AllocateFault&) = delete;
    AllocateFault& operator=(const AllocateFault&) = delete;
};

/// The error a load throws, or the empty text.
std::string loadError(const QString& path) {
    // Only Error is turned into text. An exception of an unrelated type leaves this function and
    // fails the calling test.
    try {
        SurveyStore::load(path);
    } catch (const Error& e) {
        return text(e);
    }
    return {};
}

TEST(Store, HoldsTheColumnsAsSqlReadsThem) {
    // The third set is the one for which the design test below expects an approximate design, so
    // the columns are checked for both kinds of design.
    const SurveyFixture::Options options[] = {
        {}, {19, true, true, true}, {23, false, true, false}, {1, true, true, true}};
    for (const auto& o : options) {
        SurveyFixture fx(o);
        const auto store = SurveyStore::load(fx.path());
        const Database db = fx.open();
        // This has to stop the test on a mismatch, because the loop below uses the SQL row number
        // as an index into the store's columns.
        ASSERT_EQ(store->records(),
                  static_cast<std::size_t>(
                      db.snapshot(QStringLiteral("select count(*) as n from main")).number(u"n")));
        // Every variable by record in rowid order; a Null reads as 0.
        QStringList list;
        // Each expression gets an alias made from its number, so variable 3 is selected as v3 and
        // can be fetched by that name, whatever its SQL text is.
        for (int v = 0; v < kVarCount; ++v)
            list << varExpression(static_cast<Var>(v)) + QStringLiteral(" as v") +
                        QString::number(v);
        std::size_t i = 0;
        for (Snapshot s = db.snapshot(QStringLiteral("select ") + list.join(QStringLiteral(", ")) +
                                      QStringLiteral(" from main order by rowid"));
             !s.eof(); s.moveNext(), ++i)
            for (int v = 0; v < kVarCount; ++v) {
                const QVariant want = s.field(QString(QLatin1Char('v') + QString::number(v)));
                // The comparison is exact, with no tolerance: the store must hold the very double
                // that SQL returns.
                ASSERT_EQ(store->column(static_cast<Var>(v))[i],
                          want.isNull() ? 0.0 : want.toDouble())
                    << "record " << i << " variable " << v;
            }
        // The loop ends with the cursor, so this shows that the ordered query gave as many rows as
        // the store has records.
        EXPECT_EQ(i, store->records());
    }
}

TEST(Store, DesignIsTheTablesStrataAndUnitsInSqlOrder) {
    SurveyFixture fx({});
    const auto store = SurveyStore::load(fx.path());
    const Database db = fx.open();
    // The grouping checked below describes the store only when its design comes from the table's
    // own strata and units.
    ASSERT_FALSE(store->approximateDesign());
    // Units as GROUP BY stratum5, psu5 lists them (a Null stratum or unit is a value of its own).
    Snapshot units = db.snapshot(QStringLiteral("select [stratum5] as s, [psu5] as u, count(*) as "
                                                "n, sum(adjwt5) as w from main group by "
                                                "[stratum5], [psu5]"));
    ASSERT_EQ(store->unitCount(), static_cast<std::size_t>(units.recordCount()));
    std::vector<QVariant> strata;
    double weight = 0;
    for (std::size_t u = 0; !units.eof(); units.moveNext(), ++u) {
        // Groups of one stratum follow each other, so a value unlike the last one opens a new
        // stratum. Units with strata 1, 1, 2 leave the list at sizes 1, 1, 2, and the expected
        // stratum indexes are 0, 0, 1.
        if (strata.empty() || units.field(u"s") != strata.back())
            strata.push_back(units.field(u"s"));
        EXPECT_EQ(store->unitStrata()[u], strata.size() - 1);
        EXPECT_EQ(store->unitRecords()[u], units.number(u"n"));
        // SQL's sum over nothing but Nulls is Null, which adds nothing to the total.
        weight += units.maybeNumber(u"w").value_or(0);
    }
    ASSERT_EQ(store->strataCount(), strata.size());
    // The first-unit list has one entry more than there are strata, so the last stratum has an end
    // too. Offsets 0, 2, 3 mean strata of 2 and 1 units.
    for (std::size_t h = 0; h < strata.size(); ++h)
        EXPECT_EQ(store->strataFirstUnit()[h + 1] - store->strataFirstUnit()[h],
                  store->strataUnits()[h]);
    EXPECT_EQ(store->sample().records, static_cast<double>(store->records()));
    // Both sides are doubles compared exactly, so the store's total must match the unit sums added
    // in unit order to the last bit.
    EXPECT_EQ(store->sample().weight, weight);
    // Each record lies in the unit of its own stratum5 and psu5.
    std::size_t i = 0;
    for (Snapshot s = db.snapshot(QStringLiteral("select stratum5 as s, psu5 as u from main "
                                                 "order by rowid"));
         !s.eof(); s.moveNext(), ++i) {
        // The check follows the chain of indexes: record to unit, unit to stratum, stratum to the
        // value SQL gives for that record.
        const std::uint32_t unit = store->recordUnits()[i];
        EXPECT_EQ(strata[store->unitStrata()[unit]], s.field(u"s")) << i;
    }

    SurveyFixture approximate({23, false, true, false});
    const auto a = SurveyStore::load(approximate.path());
    EXPECT_TRUE(a->approximateDesign());
    // In an approximate design each record is a unit of its own, and the units share a single
    // stratum.
    EXPECT_EQ(a->unitCount(), a->records());
    EXPECT_EQ(a->strataCount(), 1u);
}

TEST(Store, ClassificationsCodeEachRecordsValueInSqlOrder) {
    SurveyFixture fx({});
    const auto store = SurveyStore::load(fx.path());
    const Database db = fx.open();
    for (const char* name : {"PBA5", "owner5", "region5", "climate5", "sqftc5", "yrconc5"}) {
        SCOPED_TRACE(name);
        // The store is asked for the lower-case name, pba5 for PBA5, while the queries use the
        // spelling in the list; SQLite ignores case in column names.
        const Classification* c = store->classification(QString::fromLatin1(name).toLower());
        ASSERT_NE(c, nullptr);
        const QString col = QLatin1Char('[') + QLatin1String(name) + QLatin1Char(']');
        std::vector<QVariant> values;
        for (Snapshot s = db.snapshot(QStringLiteral("select distinct ") + col +
                                      QStringLiteral(" as v from main order by ") + col);
             !s.eof(); s.moveNext())
            values.push_back(s.field(u"v"));
        ASSERT_EQ(c->values.size(), values.size());
        for (size_t k = 0; k < values.size(); ++k) {
            // Null is compared separately because a Null and an empty text both turn into an empty
            // string.
            EXPECT_EQ(c->values[k].isNull(), values[k].isNull());
            EXPECT_EQ(c->values[k].toString(), values[k].toString());
        }
        // A code is an index into the sorted distinct values: a record with code 2 must hold the
        // third value of the list.
        std::size_t i = 0;
        for (Snapshot s = db.snapshot(QStringLiteral("select ") + col +
                                      QStringLiteral(" as v from main order by rowid"));
             !s.eof(); s.moveNext(), ++i)
            EXPECT_EQ(c->values[c->codes[i]].toString(), s.field(u"v").toString()) << i;
    }
    // SQLite sorts Null before other values, so Null takes code 0, and its label is empty.
    EXPECT_EQ(store->classification(u"pba5")->label(0), QString()); // the fixture's Null
    EXPECT_EQ(store->classification(u"nothing"), nullptr);
}

TEST(Store, MainHeatingFuelFromTheFuelUseFlags) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kesta.mdb"));
    {
        // A file of zero length is a valid SQLite database without tables. The block closes it
        // before the database is opened.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const Database db = Database::openFile(path);
    QString create = QStringLiteral("create table main (elht15 text, nght15 text, fkht15 text, "
                                    "STHW5 text");
    // The table gets a column for each variable that is read straight from one, since a load fails
    // when such a column is missing. Those the inserts leave out stay Null.
    for (int v = 0; v < kColumnVarCount; ++v)
        create += QStringLiteral(", ") + varColumn(static_cast<Var>(v)) + QStringLiteral(" real");
    db.exec(create + QLatin1Char(')'));
    // A flag of 1 means the fuel is used; 2 and Null do not. Two of the first three flags give
    // "Two or more fuels". The fourth counts only when none of those is set: 2, 1, 2, 1 is still
    // natural gas, while 2, 2, 2, 1 is district heat.
    const struct {
        const char *el, *ng, *fk, *st, *label;
    } cases[] = {
        {"1", "2", "2", "2", "Electricity"},
        {"2", "1", "2", "1", "Natural gas"},
        {"2", "2", "1", "2", "Fuel oil"},
        {"2", "2", "2", "1", "District heat"},
        {"1", "1", "2", "2", "Two or more fuels"},
        {"2", "2", "2", "2", "Other or none"},
        {nullptr, nullptr, nullptr, nullptr, "Other or none"},
        {nullptr, "1", nullptr, nullptr, "Natural gas"},
    };
    for (const auto& c : cases) {
        auto v = [](const char* s) { return s ? QVariant(QString::fromLatin1(s)) : QVariant(); };
        db.exec(QStringLiteral("insert into main (elht15, nght15, fkht15, STHW5, adjwt5, n) values "
                               "(?, ?, ?, ?, 1, 1)"),
                {v(c.el), v(c.ng), v(c.fk), v(c.st)});
    }
    const auto store = SurveyStore::load(path);
    const Classification* heat = store->classification(u"mainheat");
    ASSERT_NE(heat, nullptr);
    EXPECT_EQ(heat->values.size(), 6u); // every fuel, whether or not a record has it
    // The rows were inserted in the order of the cases and the store keeps rowid order, so record
    // i belongs to case i.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(heat->label(heat->codes[i]), QLatin1String(cases[i].label)) << i;
    // Without the activity and the other codes those classifications are missing, no more.
    EXPECT_EQ(store->classification(u"PBA5"), nullptr);
    EXPECT_TRUE(store->approximateDesign());
}

TEST(Store, AnyNumberOfThreadsReadsTheSameStore) {
    SurveyFixture fx({7, true, true, true});
    WorkOptions one, five;
    one.threads = 1;
    five.threads = 5;
    // Small blocks and several threads give the work many borders, so a result that depended on
    // where a block ends or which thread finishes first would differ from the single-threaded
    // load.
    five.blockRecords = 101;
    const auto a = SurveyStore::load(fx.path(), one);
    const auto b = SurveyStore::load(fx.path(), five);
    ASSERT_EQ(a->records(), b->records());
    for (int v = 0; v < kVarCount; ++v) {
        const auto x = a->column(static_cast<Var>(v)), y = b->column(static_cast<Var>(v));
        // With both ends given, std::equal also fails when the lengths differ.
        EXPECT_TRUE(std::equal(x.begin(), x.end(), y.begin(), y.end())) << v;
    }
    EXPECT_TRUE(std::ranges::equal(a->recordUnits(), b->recordUnits()));
    EXPECT_TRUE(std::ranges::equal(a->unitStrata(), b->unitStrata()));
    // Adding doubles in another order can change the last bits, so exact equality requires a sum
    // that does not depend on how the threads shared the work.
    EXPECT_EQ(a->sample().weight, b->sample().weight);
    ASSERT_EQ(a->classifications().size(), b->classifications().size());
    for (size_t c = 0; c < a->classifications().size(); ++c) {
        EXPECT_EQ(a->classifications()[c].values, b->classifications()[c].values);
        EXPECT_TRUE(
            std::ranges::equal(a->classifications()[c].codes, b->classifications()[c].codes));
    }
}

TEST(Store, FilesThatCannotBeReadThrowAsTheEngineLayerWordsIt) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.mdb"));
    EXPECT_NE(loadError(missing).find("cannot be found."), std::string::npos);

    const QString junk = dir.filePath(QStringLiteral("junk.mdb"));
    {
        // The block ends the file's life, which writes out its buffered bytes before the load
        // reads them.
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The bytes lack the header SQLite expects at the start of a database, so the failure
        // comes from the content and not from opening the file.
        f.write(QByteArray(4096, 'x'));
    }
    EXPECT_NE(loadError(junk).find("is not a database."), std::string::npos);

    const QString empty = dir.filePath(QStringLiteral("empty.mdb"));
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Unlike the junk above, an empty file opens as a database, so the load gets as far as looking
    // for the table.
    EXPECT_NE(loadError(empty).find("has no table main."), std::string::npos);

    SurveyFixture noSqft({23, true, false, false, {QStringLiteral("sqft5")}});
    EXPECT_NE(loadError(noSqft.path())
                  .find("lacks something the program reads (no such column: "
                        "sqft5)"),
              std::string::npos);

    std::stop_source stop;
    // The stop is requested before the load starts, so the load must notice a token that is
    // already set.
    stop.request_stop();
    EXPECT_THROW(SurveyStore::load(test::bundledDatabase(), {stop.get_token()}), Cancelled);
}

TEST(Store, AStopDuringTheReadEndsItWithCancelled) {
    // A sink that asks for the stop on its first row: the pass ends at its next check, within
    // a few thousand rows, before it reaches the table's end.
    struct Stopper final : detail::RowSink {
        // The sink is handed over to the scan, so it keeps references to the test's variables; the
        // row count can then be read after the scan has thrown.
        std::stop_source& stop;
        std::size_t& rows;
        Stopper(std::stop_source& s, std::size_t& r) : stop(s), rows(r) {}
        void row(sqlite3_stmt*, std::size_t) override {
            // This runs for each row that still arrives, but only the first request has an effect.
            stop.request_stop();
            ++rows;
        }
    };
    std::stop_source stop;
    std::size_t rows = 0;
    detail::Scan scan;
    scan.path = test::bundledDatabase();
    scan.columns = QStringLiteral("adjwt5");
    scan.stop = stop.get_token();
    // The sink stores nothing, so there is nothing to size.
    scan.allocate = [](std::size_t) {};
    scan.sink = [&](int, const Database&, std::size_t, std::size_t) {
        return std::make_unique<Stopper>(stop, rows);
    };
    const Database db = Database::openFile(scan.path);
    EXPECT_THROW(detail::scanMain(scan, db), Cancelled);
    // Together the bounds show that the pass had begun and that it ended before the 6751 records
    // of the bundled table were through.
    EXPECT_GT(rows, 0u);
    EXPECT_LT(rows, 6751u);
}

// Memory that runs short while the store or its bitmaps are made comes out as OutOfMemory with
// the records of the table, on any number of threads.
TEST(Store, MemoryThatRunsShortIsSaidWithTheRecords) {
    // Loaded before a fault is set, so its allocation is not counted: in the second case the
    // bitmaps make call 1. The third case loads its own store under the fault, which makes the
    // bitmaps call 2.
    const auto store = SurveyStore::load(test::bundledDatabase());
    struct Case {
        const char* name;
        int failing; // which allocation of the pass over the table fails, from 1
        std::function<void(const WorkOptions&)> run;
    };
    const Case cases[] = {
        {"the store's columns", 1,
         [](const WorkOptions& o) { SurveyStore::load(test::bundledDatabase(), o); }},
        {"the bitmaps", 1, [&](const WorkOptions& o) { BoxBitmaps::build(*store, o); }},
        {"the bitmaps after the store", 2,
         [](const WorkOptions& o) {
             const auto s = SurveyStore::load(test::bundledDatabase(), o);
             BoxBitmaps::build(*s, o);
         }},
    };
    for (const Case& c : cases)
        for (int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
            // Atomic because the hook may be called from a worker thread. The count starts anew
            // for each run.
            std::atomic<int> calls{0};
            std::size_t asked = 0;
            // Declared after the counter and the size it refers to, so it is destroyed first and
            // the hook is gone before they are.
            const AllocateFault fault([&](std::size_t records) {
                if (++calls == c.failing) {
                    asked = records;
                    // The hook throws the standard exception, as a real failed allocation would;
                    // the code under test has to turn it into OutOfMemory.
                    throw std::bad_alloc();
                }
            });
            WorkOptions o;
            o.threads = threads;
            o.blockRecords = 1000;
            try {
                c.run(o);
                // Reached only when the run succeeds in spite of the fault; without it such a run
                // would pass unnoticed.
                ADD_FAILURE() << "no failure";
            } catch (const OutOfMemory& e) {
                EXPECT_EQ(e.records(), 6751u);
                // Shows that the fault did strike, and that the allocation was asked for the whole
                // table and not for one block.
                EXPECT_EQ(asked, 6751u);
                EXPECT_EQ(e.text(), QStringLiteral("There is not enough memory to load 6,751 "
                                                   "records of the survey table."));
            }
        }
}

TEST(Store, ATableWithoutRecords) {
    SurveyFixture fx({23, true, false, false});
    // The temporary connection ends with this statement, so the rows are gone before the store is
    // loaded.
    fx.open().exec(QStringLiteral("delete from main"));
    const auto store = SurveyStore::load(fx.path());
    EXPECT_EQ(store->records(), 0u);
    EXPECT_EQ(store->unitCount(), 0u);
    const RecordSet none(0);
    const Reliability r = estimateReliability(*store, none);
    // With no records there is no weight to divide by. The estimate must be a plain 0; a NaN would
    // fail here because it equals nothing.
    EXPECT_EQ(r.panel[2].estimate, 0);
    EXPECT_EQ(liveCount(*store, none).records, 0u);
}

} // namespace

namespace {

/// Collects the rowid of each record at its position.
struct RowidSink final : detail::RowSink {
    std::vector<qint64>& out;
    explicit RowidSink(std::vector<qint64>& o) : out(o) {}
    // The position counts through the whole table, not one range, so sinks on different threads
    // write to different elements of the shared vector. The vector must have its full size before
    // the first row, and rowid must be the first selected column.
    void row(sqlite3_stmt* st, std::size_t pos) override { out[pos] = sqlite3_column_int64(st, 0); }
};

/// A table main of one column whose rowids are `rowids`.
QString tableWithRowids(const QTemporaryDir& dir, const std::vector<qint64>& rowids) {
    const QString path = dir.filePath(QStringLiteral("rowids.mdb"));
    QFile(path).open(QIODevice::WriteOnly);
    const Database db = Database::openFile(path);
    db.exec(QStringLiteral("create table main (v real)"));
    db.exec(QStringLiteral("create table sets (setname text)"));
    // One transaction holds the thousands of inserts; otherwise SQLite would commit each one by
    // itself, which is far slower.
    Transaction t(db);
    for (qint64 r : rowids)
        db.exec(QStringLiteral("insert into main (rowid, v) values (?, 1)"), {r});
    t.commit();
    return path;
}

} // namespace

// Rowids far apart, at both ends of their range and in runs longer than one read: every record
// lands at its position in rowid order, however many threads read.
TEST(Scan, RowidsWithGapsAndAtTheEndsOfTheirRangeAreReadInOrder) {
    // The distance from the lowest to the highest rowid does not fit in a signed 64-bit integer,
    // so ranges cannot be cut by simply subtracting one from the other.
    std::vector<qint64> rowids{std::numeric_limits<qint64>::min(), -7};
    // Rowids go up in steps of 3 with one large gap: i = 4500 gives 13500 and i = 4501 gives
    // 1013503.
    for (qint64 i = 0; i < 9000; ++i)
        rowids.push_back(i * 3 + (i > 4500 ? 1000000 : 0));
    rowids.push_back(std::numeric_limits<qint64>::max() - 1);
    // No rowid can follow this one, so a read that went on from the last rowid plus one would
    // overflow here.
    rowids.push_back(std::numeric_limits<qint64>::max());
    QTemporaryDir dir;
    const QString path = tableWithRowids(dir, rowids);
    // The pairs cover a single range, as many ranges as threads, more ranges than threads, and
    // more threads than ranges.
    for (auto [ranges, threads] : {std::pair{1, 1}, {3, 3}, {7, 3}, {2, 8}}) {
        SCOPED_TRACE(testing::Message() << ranges << " ranges, " << threads << " threads");
        std::vector<qint64> read;
        detail::Scan scan;
        scan.path = path;
        scan.columns = QStringLiteral("rowid");
        scan.ranges = static_cast<std::size_t>(ranges);
        scan.threads = threads;
        // Sized once before the sinks write. A record that is skipped leaves its 0 behind and
        // shows up in the comparison with the expected rowids.
        scan.allocate = [&](std::size_t n) { read.assign(n, 0); };
        scan.sink = [&](int, const Database&, std::size_t, std::size_t) {
            return std::make_unique<RowidSink>(read);
        };
        EXPECT_EQ(detail::scanMain(scan, Database::openFile(path)), rowids.size());
        EXPECT_EQ(read, rowids);
    }
}

// The program stores a set while its store is read: the commit waits for the read in hand only,
// not for the whole pass, and the pass goes on once the commit is done.
TEST(Scan, AWriterCommitsWhileTheTableIsRead) {
    SurveyFixture fx({1, true, false, false});
    const QString path = fx.path();
    // Both start empty, so each side waits for the other: the reader signals its first row and
    // stops there, the writer then tries to commit and signals when it finds the database busy,
    // and only then does the reader go on.
    std::binary_semaphore readerReads(0), writerWaits(0);
    std::atomic<std::size_t> at{0};
    std::atomic<std::size_t> atCommit{0};
    std::atomic<bool> committed{false};
    struct Held final : detail::RowSink {
        std::binary_semaphore &readerReads, &writerWaits;
        std::atomic<std::size_t>& at;
        Held(std::binary_semaphore& r, std::binary_semaphore& w, std::atomic<std::size_t>& a)
            : readerReads(r), writerWaits(w), at(a) {}
        void row(sqlite3_stmt*, std::size_t pos) override {
            // At the first row, in the middle of a read, the writer starts; the pass goes on
            // once the writer waits for that read to end.
            if (pos == 0) {
                readerReads.release();
                // The time limit turns a writer that never reports into a failed test instead of a
                // hang.
                EXPECT_TRUE(writerWaits.try_acquire_for(std::chrono::seconds(30)));
            }
            // Counts the rows done, so it equals the record count after the last one. It is atomic
            // because the writer reads it from its own thread.
            at = pos + 1;
        }
    };
    std::thread writer([&] {
        // A raw SQLite connection lets the test install its own busy handler, which is how it
        // learns that the writer is waiting.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                                  nullptr),
                  SQLITE_OK);
        struct Waiting {
            std::binary_semaphore& writerWaits;
            bool told = false;
        } waiting{writerWaits};
        // SQLite takes a plain function pointer, so the lambda captures nothing and gets its state
        // through the void pointer.
        sqlite3_busy_handler(
            db,
            [](void* p, int tries) {
                auto* w = static_cast<Waiting*>(p);
                // SQLite calls the handler again for each retry, but a binary semaphore must not
                // be released above 1, so the signal is given once.
                if (!w->told) {
                    w->told = true;
                    w->writerWaits.release();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // Sleeping 1 ms per try allows at least 30 seconds; returning 0 then makes SQLite
                // give up with a busy error.
                return tries < 30000 ? 1 : 0;
            },
            &waiting);
        ASSERT_TRUE(readerReads.try_acquire_for(std::chrono::seconds(30)));
        // The write lock is taken at once, while the commit has to wait for the reader. Creating a
        // table leaves the records of main alone, so the expected count holds, yet it changes the
        // schema under the running pass.
        EXPECT_EQ(sqlite3_exec(db, "begin immediate; create table other (x); commit;", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        // Taken right after the commit returns, to record how far the pass had come by then.
        atCommit = at.load();
        committed = true;
        sqlite3_close(db);
    });
    std::size_t records = 0;
    detail::Scan scan;
    scan.path = path;
    scan.columns = QStringLiteral("adjwt5");
    scan.allocate = [&](std::size_t n) { records = n; };
    scan.sink = [&](int, const Database&, std::size_t, std::size_t) {
        return std::make_unique<Held>(readerReads, writerWaits, at);
    };
    EXPECT_EQ(detail::scanMain(scan, Database::openFile(path)), 6751u);
    // The writer must have finished before its results are checked, and a std::thread that is
    // destroyed without a join ends the program.
    writer.join();
    EXPECT_TRUE(committed);
    EXPECT_GT(atCommit.load(), 0u);
    // Had the commit waited for the whole pass, this would equal the record count. A smaller value
    // means rows were still to be read when the commit was done.
    EXPECT_LT(atCommit.load(), records);
    // The pass reached the last record even though the commit came in between.
    EXPECT_EQ(at.load(), records);
}
