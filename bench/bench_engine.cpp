// The aggregate statement of "Show New Set" through the engine layer and through SQLite's C
// API alone, on the bundled database and on a sample of 1,000,000 records.
#include "core/database.h"
#include "core/surveyschema.h"
#include "criteria/composer.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace kesta;

namespace {

const QString kBundled = QStringLiteral(KESTA_BUILD_DIR "/kesta.mdb");
const QString kLarge = QStringLiteral(KESTA_BUILD_DIR "/bench/kesta-1m.mdb");

QString statement(bool fourGroups) {
    Criteria b;
    if (fourGroups) {
        for (auto [g, i, s] : {std::tuple{G::Theyr, 0, 0},
                               {G::Theyr, 3, 1},
                               {G::Theyr, 5, 1},
                               {G::theRegion, 0, 0},
                               {G::theRegion, 2, 1},
                               {G::PBA, 0, 0},
                               {G::PBA, 6, 1},
                               {G::PBA, 7, 1},
                               {G::thesize, 0, 0},
                               {G::thesize, 1, 1},
                               {G::thesize, 8, 1}})
            b.set(g, i, s);
    }
    return makesql(b, u"long");
}

const QString& file(int which) {
    return which ? kLarge : kBundled;
}

void engine(benchmark::State& state) {
    const QString sql = statement(state.range(1));
    Database db = Database::openFile(file(state.range(0)));
    double total = 0;
    for (auto _ : state) {
        Snapshot s = db.snapshot(sql);
        s.moveFirst();
        for (const QString& c : s.columns())
            if (!s.isNull(c))
                total += s.number(c);
    }
    benchmark::DoNotOptimize(total);
}

// As the routines do it: a connection of its own for each evaluation.
void engineOpening(benchmark::State& state) {
    const QString sql = statement(state.range(1));
    double total = 0;
    for (auto _ : state) {
        Database db = Database::openFile(file(state.range(0)));
        Snapshot s = db.snapshot(sql);
        total += s.isNull(u"electot") ? 0 : s.number(u"electot");
    }
    benchmark::DoNotOptimize(total);
}

void sqliteAlone(benchmark::State& state) {
    const QByteArray sql = translateSql(statement(state.range(1))).toUtf8();
    sqlite3* db = nullptr;
    // Opened as the engine opens it: read-write, as the program needs it for the stored sets.
    sqlite3_open_v2(file(state.range(0)).toUtf8().constData(), &db,
                    state.range(2) ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, nullptr);
    double total = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                if (sqlite3_column_type(st, i) != SQLITE_NULL)
                    total += sqlite3_column_double(st, i);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    benchmark::DoNotOptimize(total);
}

// The check that the number columns of the survey table hold numbers: one pass over the table
// the first time a database is opened in a run.
void numberCheck(benchmark::State& state) {
    Database db = Database::openFile(file(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(surveyNumbersRefusal(db));
}

// What every later opening of the same file pays for it: finding the file's earlier verdict.
void numberCheckKnown(benchmark::State& state) {
    Database db = Database::openFile(file(state.range(0)));
    requireSurveyNumbers(db);
    for (auto _ : state)
        requireSurveyNumbers(db);
}

// Arguments: database (0 bundled, 1 a million records), clause (0 none, 1 four groups).
void args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"million", "fourgroups", "readonly"})->Unit(benchmark::kMillisecond);
    for (int d : {0, 1})
        for (int w : {0, 1})
            b->Args({d, w, 0});
}

} // namespace

BENCHMARK(engine)->Apply(args);
BENCHMARK(sqliteAlone)->Apply(args);
// For comparison: the same on a read-only connection.
BENCHMARK(sqliteAlone)
    ->ArgNames({"million", "fourgroups", "readonly"})
    ->Args({0, 0, 1})
    ->Args({0, 1, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(engineOpening)
    ->ArgNames({"million", "fourgroups"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(numberCheck)->ArgName("million")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(numberCheckKnown)->ArgName("million")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
