#include "core/headless_user.h"
// The sets list with many stored sets, and one store as Show New Set runs it.
#include "core/database.h"
#include "sets/record.h"
#include "sets/restore.h"
#include "sets/setslist.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <optional>
#include <stdexcept>

using namespace kesta;

namespace {

/// A folder whose database holds `n` stored sets with spread-out results.
struct Folder {
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
    explicit Folder(int n, const QString& from = QString()) {
        const QString db = dir.filePath(QStringLiteral("kesta.mdb"));
        if (!from.isEmpty() && QFile::copy(from, db)) {
            QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        } else {
            QFile f(db);
            if (!f.open(QIODevice::WriteOnly))
                throw std::runtime_error("cannot create the database");
        }
        Database d = Database::openFile(db);
        // A database without the stored sets' columns gets them.
        const Snapshot cols = d.snapshot(QStringLiteral("pragma table_info(sets)"));
        if (cols.recordCount() < 40) {
            d.exec(QStringLiteral("drop table if exists sets"));
            d.exec(setsTableSchema());
        }
        // The program opens only databases that hold the survey table too.
        d.exec(QStringLiteral("create table if not exists main (n integer)"));
        Transaction t(d);
        for (int i = 0; i < n; ++i) {
            const double v = (i * 7919) % 10007 + 1;
            d.exec(QStringLiteral("insert into sets ([setname], [nblds], [sqft], [mf], [nworkers], "
                                  "[siteElec], [ng], [fk], [mfexp], [bldcount], [fuel], [pbas], "
                                  "[yrs], [regs], [sizes], [zones], [heating], [cooling], "
                                  "[electricity], [gas], [oil], [roofs], [walls], [lights], "
                                  "[special], [owner], [dsms]) values (?, ?, ?, ?, ?, ?, ?, ?, "
                                  "?, 25, '1', '2,7', '0', '0', '0', '0', '0', '0', '', '', '', "
                                  "'0', '0', '0', '0', '0', '0')"),
                   {QStringLiteral("Set %1").arg(i, 5, 10, QLatin1Char('0')), v, v * 3 + 1, v * 5,
                    v / 2 + 1, v * 1.5, v / 3, v / 7, v * 11});
        }
        t.commit();
    }
};

void BM_LoadSetsList(benchmark::State& state) {
    const int order = static_cast<int>(state.range(0));
    Folder f(10000);
    MainState st;
    HeadlessUser user;
    user.onMessage = [](const QString&, const QString& text) {
        throw std::runtime_error(text.toStdString());
    };
    Context ctx{st, user, f.path()};
    loadSetsList(ctx, QStringLiteral("[setname]"), QStringLiteral(" asc"));
    for (auto _ : state)
        sortCommand(ctx, order); // load, select and display the set selected before
    state.SetLabel(QString::fromUtf16(sortOrders()[order].item).toStdString());
}
BENCHMARK(BM_LoadSetsList)->Arg(0)->Arg(3)->Arg(4)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_StoreReloadDisplay(benchmark::State& state) {
    Folder f(0, QStringLiteral(KESTA_BUILD_DIR "/kesta.mdb"));
    MainState st;
    HeadlessUser user;
    user.onMessage = [](const QString&, const QString& text) {
        throw std::runtime_error(text.toStdString());
    };
    Context ctx{st, user, f.path()};
    st.setPanel(PanelBox::nbuildings, QStringLiteral("4,806.40"));
    st.setPanel(PanelBox::bldcount, QStringLiteral("6751"));
    st.grid(0).setCell(7, 1, QStringLiteral("5,431.93"));
    for (auto _ : state)
        dostore(ctx, QStringLiteral("Untitled"));
    const Snapshot n =
        Database::open(ctx).snapshot(QStringLiteral("Select count(*) as n from sets"));
    state.counters["sets"] = n.field(u"n").toDouble();
}
BENCHMARK(BM_StoreReloadDisplay)->Unit(benchmark::kMillisecond);

} // namespace

// Reading a stored criteria list far longer than the program writes (a damaged or hostile
// file): every reading is one pass over the list. Argument: entries of the list.
void BM_RestoreLongList(benchmark::State& state) {
    QStringList entries;
    for (int i = 0; i < state.range(0); ++i)
        entries << QString::number(i % 25 + 1);
    const QString list = entries.join(QLatin1Char(','));
    MainState st;
    HeadlessUser user;
    Context ctx{st, user, QString()};
    for (auto _ : state)
        for (const char* column : {"lights", "dsms", "regs"})
            restoreGroup(ctx, QString::fromLatin1(column), list);
}
BENCHMARK(BM_RestoreLongList)->Arg(500000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
