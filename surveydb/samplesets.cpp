#include "samplesets.h"

#include "core/headless_user.h"

#include "app/evaluate.h"
#include "core/context.h"
#include "core/database.h"
#include "criteria/composer.h"
#include "results/grids.h"
#include "sets/record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace kesta::surveydb {

namespace {

struct Tick {
    G group;
    std::initializer_list<int> indices;
};

struct SampleSet {
    const char* name;
    std::initializer_list<Tick> ticks; // groups listed here lose their any box
};

// Each sample shows a different side of the program at first sight: the list's sorting
// spreads them out, and "Set Base" on "All Buildings" compares against any of them.
const SampleSet kSamples[] = {
    {"All Buildings", {}},
    {"Offices", {{G::PBA, {7}}}},
    {"Schools Built Before 1950", {{G::PBA, {1}}, {G::Theyr, {1, 2, 3, 4, 5, 6}}}},
    {"Large Hospitals (Over 200,000 SqFt)", {{G::PBA, {4}}, {G::thesize, {7, 8}}}},
    {"Federal Buildings, South", {{G::owner, {1}}, {G::theRegion, {3}}}},
    {"Warehouses, Midwest", {{G::PBA, {12}}, {G::theRegion, {2}}}},
};

} // namespace

void writeStoredSets(const QString& path) {
    const QFileInfo fi(path);
    // The routines find the database by its own name in the program's folder.
    QTemporaryDir alias;
    QString folder = fi.absolutePath();
    if (fi.fileName() != kDatabaseName) {
        if (!alias.isValid() ||
            !QFile::link(fi.absoluteFilePath(), QDir(alias.path()).filePath(kDatabaseName)))
            throw std::runtime_error("cannot reach the database " + path.toStdString());
        folder = alias.path();
    }

    MainState st;
    HeadlessUser user;
    user.onMessage = [](const QString& title, const QString& text) {
        std::fprintf(stderr, "kesta-makedb: %s: %s\n", qPrintable(title), qPrintable(text));
    };
    Context ctx{st, user, folder};
    // Sets of a survey without records would be rows of zeros under honest-looking names.
    bool surveyed = false;
    try {
        const Snapshot all = Database::open(ctx).snapshot(makesql(st.boxes, u"long"));
        surveyed = all.recordCount() > 0 && !all.isNull(u"nblds");
    } catch (const std::exception&) {
    }
    if (!surveyed) {
        std::fprintf(stderr, "kesta-makedb: no survey records, so no stored sets\n");
        return;
    }
    prepareGrids(ctx);
    for (const SampleSet& s : kSamples) {
        st.boxes.setStartingStates();
        for (const Tick& t : s.ticks) {
            st.boxes.set(groupDef(t.group).anyGroup, 0, 0);
            for (int i : t.indices)
                st.boxes.set(t.group, i, 1);
        }
        // A set without buildings in this survey (a small or partial import) would be stored
        // with the figures of the set before it.
        const QString clause = makesql(st.boxes, u"short");
        if (clause.size() > 10 && Database::open(ctx)
                                          .snapshot(QStringLiteral("select 1 as found from main ") +
                                                    clause + QStringLiteral(" limit 1"))
                                          .recordCount() == 0) {
            std::fprintf(stderr,
                         "kesta-makedb: no record of the survey belongs to the sample set \"%s\", "
                         "so it is not stored\n",
                         s.name);
            continue;
        }
        showNewSet(ctx); // stores the set as "Untitled"
        dostore(ctx, QString::fromUtf8(s.name));
    }
    Database db = Database::open(ctx);
    db.exec(QStringLiteral("delete from sets where [setname] = ?"), {QStringLiteral("Untitled")});
}

} // namespace kesta::surveydb
