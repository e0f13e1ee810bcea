#pragma once
// What the survey benchmarks share: the bundled database and the large one named by
// KESTA_BENCH_BIGDB, each skipped with a line on stderr when it cannot be measured, and the
// domains most of them measure.
#include "core/context.h"
#include "core/database.h"
#include "core/state.h"
#include "survey/bitmaps.h"
#include "survey/store.h"

#include <QFileInfo>
#include <QString>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace benchdb {

struct Domain {
    const char* name;
    kesta::Criteria boxes;
};

/// All buildings, offices, and offices of one region and size class.
inline std::vector<Domain> officeDomains() {
    using kesta::G;
    kesta::Criteria office;
    office.set(G::PBA, 0, 0);
    office.set(G::PBA, 7, 1);
    kesta::Criteria narrow = office;
    narrow.set(G::theRegion, 0, 0);
    narrow.set(G::theRegion, 2, 1);
    narrow.set(G::thesize, 0, 0);
    narrow.set(G::thesize, 3, 1);
    return {{"all", kesta::Criteria()}, {"office", office}, {"office-midwest-size3", narrow}};
}

/// The column store of one database and its box bitmaps, loaded on first use, so that a
/// benchmark left out by a filter costs nothing.
struct LoadedStore {
    QString path;
    std::shared_ptr<const kesta::SurveyStore> store;
    std::shared_ptr<const kesta::BoxBitmaps> bitmaps;
    void ensure() {
        if (!store) {
            store = kesta::SurveyStore::load(path);
            bitmaps = kesta::BoxBitmaps::build(*store);
        }
    }
};

/// Why a database cannot be measured, or the empty text. `design`: the benchmark also needs
/// the design columns stratum5 and psu5.
inline QString unusable(const QString& path, bool design) {
    if (!QFileInfo::exists(path))
        return QStringLiteral("no file");
    try {
        const kesta::Database db = kesta::Database::openFile(path);
        kesta::Snapshot s = db.snapshot(QStringLiteral("Select * from main limit 1"));
        if (s.recordCount() == 0)
            return QStringLiteral("main is empty");
        if (design && (!s.columns().contains(QLatin1String("stratum5"), Qt::CaseInsensitive) ||
                       !s.columns().contains(QLatin1String("psu5"), Qt::CaseInsensitive)))
            return QStringLiteral("main has no stratum5 and psu5");
    } catch (const std::exception& e) {
        return kesta::errorText(e);
    }
    return {};
}

/// Registers the benchmarks of every database that can be measured, then runs them.
template <typename Register>
int runOnDatabases(int argc, char** argv, bool design, Register registerFor) {
    const QString bundled = QStringLiteral(KESTA_BUILD_DIR "/kesta.mdb");
    const QString big = QString::fromLocal8Bit(std::getenv("KESTA_BENCH_BIGDB"));
    const std::pair<std::string, QString> targets[] = {{"bundled", bundled}, {"big", big}};
    for (const auto& [name, path] : targets) {
        if (path.isEmpty()) {
            std::fprintf(stderr, "skipping %s: KESTA_BENCH_BIGDB is not set\n", name.c_str());
            continue;
        }
        const QString why = unusable(path, design);
        if (!why.isEmpty()) {
            std::fprintf(stderr, "skipping %s (%s): %s\n", name.c_str(), qPrintable(path),
                         qPrintable(why));
            continue;
        }
        registerFor(name, path);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchdb
