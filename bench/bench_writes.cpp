// What a save costs: the checked writer (temporary file, every write checked, sync, rename)
// against QSaveFile without the sync, for an export-sized text and a larger file, and the
// workbook of a full export built and committed.
#include "core/safefile.h"
#include "export/workbook.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kesta;

namespace {

// Where the files go: the build folder's file system, as an export to a real disk does
// (KESTA_BENCH_WRITES names another folder).
QString benchFolder() {
    const QString dir = qEnvironmentVariable("KESTA_BENCH_WRITES");
    return dir.isEmpty() ? QStringLiteral(KESTA_BUILD_DIR) : dir;
}

QByteArray content(qint64 bytes) {
    QByteArray b;
    b.reserve(bytes);
    while (b.size() < bytes)
        b += "Estimated Number of Buildings (Thousands)\t4,806.4\n\r";
    b.truncate(bytes);
    return b;
}

void checkedWriter(benchmark::State& state) {
    QTemporaryDir dir(benchFolder() + QStringLiteral("/bench-writes-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("KESTADAT.xls"));
    const QByteArray bytes = content(state.range(0));
    for (auto _ : state)
        if (!writeFileSafely(path, bytes).isNull())
            state.SkipWithError("the write failed");
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void qSaveFile(benchmark::State& state) {
    QTemporaryDir dir(benchFolder() + QStringLiteral("/bench-writes-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("KESTADAT.xls"));
    const QByteArray bytes = content(state.range(0));
    for (auto _ : state) {
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            state.SkipWithError("the write failed");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void workbook(benchmark::State& state) {
    QTemporaryDir dir(benchFolder() + QStringLiteral("/bench-writes-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("KESTADAT.xlsx"));
    QString text = QStringLiteral("Export Note: offices\n\r\n\r");
    for (int r = 0; r < 60; ++r)
        text += QStringLiteral("Row %1\t1,234.56\t.25\t12.00\t\n\r").arg(r);
    for (auto _ : state) {
        QString error;
        if (!writeWorkbook(path, text, &error))
            state.SkipWithError(error.toUtf8().constData());
    }
}

} // namespace

BENCHMARK(checkedWriter)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(qSaveFile)->Arg(4 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(workbook)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
