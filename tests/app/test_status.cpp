// The status line: the live count of the ticked criteria against SQL, its texts and levels, the
// stale mark across ticks, Show New Set, the display of stored sets and unticking back, and a
// superseded count that lands late.
#include "app/evaluate.h"
#include "app/startup.h"
#include "app/status.h"
#include "core/database.h"
#include "core/numfmt.h"
#include "criteria/composer.h"
#include "criteria/rules.h"
#include "sets/setslist.h"
#include "support/fixture.h"
#include "survey/loaded.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <semaphore>
#include <thread>

using namespace kesta;
using namespace kesta::test;

namespace {

void waitReady() {
    ASSERT_TRUE(Pending::waitAll(60000));
}

/// The bundled survey with its column store loaded and a status line over it.
struct Live {
    Live() : status((ensureCoreApplication(), p.ctx), &survey) {
        survey.load(p.ctx.databasePath());
        waitReady();
    }
    Program p;
    LoadedSurvey survey;
    StatusLine status;
};

/// What SQL says the composer's clause selects: surveyed buildings, weight, records.
struct Sql {
    double surveyed = 0, weight = 0, records = 0;
};

Sql sqlCount(const Context& ctx) {
    const QString clause = makesql(ctx.st, u"short");
    const Snapshot s = Database::open(ctx).snapshot(
        QStringLiteral("select sum(n) as s, sum(adjwt5) as w, count(*) as c from main ") +
        (clause.size() > 10 ? clause : QString()));
    return {s.maybeNumber(u"s").value_or(0), s.maybeNumber(u"w").value_or(0), s.number(u"c")};
}

void tick(Context& ctx, G g, int index) {
    ctx.st.boxes.set(g, index, ctx.st.boxes.state(g, index) ? 0 : 1);
    boxReleased(ctx, g, index, Qt::LeftButton, Qt::NoModifier);
}

struct CountCase {
    const char* name;
    std::vector<std::pair<G, int>> ticks; // clicked in order, the rules running after each
    StatusLine::Level level;
};

TEST(StatusLine, CountsWhatTheComposersClauseSelectsAsSqlDoes) {
    const CountCase cases[] = {
        {"all buildings", {}, StatusLine::Level::Normal},
        {"offices", {{G::PBA, 7}}, StatusLine::Level::Normal},
        {"offices or schools in the South",
         {{G::PBA, 7}, {G::PBA, 1}, {G::theRegion, 3}},
         StatusLine::Level::Normal},
        {"public order in the Northeast",
         {{G::PBA, 10}, {G::theRegion, 1}},
         StatusLine::Level::Caution},
        {"one large food store", {{G::PBA, 2}, {G::thesize, 7}}, StatusLine::Level::Caution},
        {"none", {{G::PBA, 2}, {G::thesize, 7}, {G::theRegion, 1}}, StatusLine::Level::Warning},
        {"electricity for heating and gas for cooling",
         {{G::Electricity, 1}, {G::Gas, 3}},
         StatusLine::Level::Normal},
    };
    Live l;
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        l.p.st.boxes.setStartingStates();
        for (const auto& [g, i] : c.ticks)
            tick(l.p.ctx, g, i);
        waitReady();
        const Sql want = sqlCount(l.p.ctx);
        EXPECT_EQ(l.status.level(), c.level);
        if (want.records == 0) {
            EXPECT_EQ(l.status.count(), 0.0);
            EXPECT_EQ(l.status.weighted(), QString());
            EXPECT_EQ(l.status.text(), QStringLiteral("No buildings meet these criteria"));
            continue;
        }
        ASSERT_TRUE(l.status.count());
        EXPECT_EQ(*l.status.count(), want.surveyed);
        EXPECT_EQ(l.status.weighted(), format(want.weight / 1000, Fmt::One));
        const QString n = QLocale(QLocale::English).toString(qint64(want.surveyed));
        EXPECT_TRUE(l.status.text().startsWith(
            n +
            (want.surveyed == 1 ? QStringLiteral(" surveyed building - ")
                                : QStringLiteral(" surveyed buildings - ")) +
            l.status.weighted() + QStringLiteral(" thousand buildings")))
            << l.status.text().toStdString();
        EXPECT_EQ(l.status.text().contains(QStringLiteral("fewer than 20")), want.surveyed < 20);
    }
    // The starting states: the whole survey, in the panel's format.
    l.p.st.boxes.setStartingStates();
    waitReady();
    EXPECT_EQ(l.status.text(),
              QStringLiteral("6,751 surveyed buildings - 4,805.0 thousand buildings"));
}

TEST(StatusLine, ClausesSqlWouldRefuseAreNotCounted) {
    Live l;
    l.p.st.boxes.set(G::PBA, 0, 0); // no box of the group ticked: "()" in the clause
    waitReady();
    EXPECT_FALSE(l.status.count());
    EXPECT_EQ(l.status.weighted(), QString());
    EXPECT_TRUE(l.status.text().startsWith(QStringLiteral("These criteria cannot be counted")));
}

TEST(StatusLine, SaysSoUntilTheStoreHasLoadedAndWhenItCannot) {
    ensureCoreApplication();
    Program p;
    LoadedSurvey survey;
    StatusLine status(p.ctx, &survey);
    survey.load(p.ctx.databasePath());
    QCoreApplication::processEvents();
    if (survey.loading()) { // nearly always: the store takes longer than one pass of events
        EXPECT_EQ(status.text(), QStringLiteral("counting..."));
        EXPECT_FALSE(status.count());
    }
    waitReady();
    EXPECT_TRUE(status.count());

    Program broken;
    Database::openFile(broken.ctx.databasePath()).exec(QStringLiteral("drop table main"));
    LoadedSurvey none;
    StatusLine cannot(broken.ctx, &none);
    none.load(broken.ctx.databasePath());
    waitReady();
    EXPECT_EQ(none.state(), LoadedSurvey::State::Failed);
    EXPECT_FALSE(cannot.count());
    EXPECT_EQ(cannot.text(),
              QStringLiteral("Counts unavailable: the survey table could not be read"));
}

// A load that runs out of memory says so, with the records it was to hold; once memory is
// there again, the next load counts.
TEST(StatusLine, ALoadShortOfMemorySaysSo) {
    ensureCoreApplication();
    Program p;
    LoadedSurvey survey;
    StatusLine status(p.ctx, &survey);
    detail::setAllocateFault([](std::size_t) { throw std::bad_alloc(); });
    survey.load(p.ctx.databasePath());
    waitReady();
    detail::setAllocateFault({});
    EXPECT_EQ(survey.state(), LoadedSurvey::State::Failed);
    EXPECT_EQ(survey.outOfMemory(), std::optional<std::size_t>(6751));
    EXPECT_FALSE(status.count());
    EXPECT_EQ(status.text(),
              QStringLiteral("Counts unavailable: not enough memory to load 6,751 records"));

    survey.load(p.ctx.databasePath());
    waitReady();
    EXPECT_TRUE(survey.ready());
    EXPECT_FALSE(survey.outOfMemory());
    EXPECT_TRUE(status.text().startsWith(QStringLiteral("6,751 surveyed buildings - ")))
        << status.text().toStdString();
}

TEST(StatusLine, StaleWhileTheTickedCriteriaAreNotThoseShown) {
    Live l;
    Context& ctx = l.p.ctx;
    const QString before = QDir::currentPath();
    startup(ctx); // shows the alphabetically first stored set, all buildings
    waitReady();
    EXPECT_FALSE(l.status.stale());

    tick(ctx, G::PBA, 7);
    waitReady();
    EXPECT_TRUE(l.status.stale());
    EXPECT_TRUE(l.status.text().endsWith(QStringLiteral(" (not yet shown)")))
        << l.status.text().toStdString();

    showNewSet(ctx);
    waitReady();
    EXPECT_FALSE(l.status.stale());
    EXPECT_FALSE(l.status.text().contains(QStringLiteral("not yet shown")));

    // Ticking another box and unticking it again leaves the criteria of the set shown.
    tick(ctx, G::theRegion, 2);
    waitReady();
    EXPECT_TRUE(l.status.stale());
    tick(ctx, G::theRegion, 2);
    waitReady();
    EXPECT_FALSE(l.status.stale());

    // Boxes that leave the clause as it is change nothing: a right-button release over the
    // unticked "Any Fuels" ticks it and keeps the fuel box, which the composer then ignores.
    tick(ctx, G::Electricity, 1);
    waitReady();
    EXPECT_TRUE(l.status.stale());
    boxReleased(ctx, G::Fuels, 0, Qt::RightButton, Qt::NoModifier);
    waitReady();
    ASSERT_TRUE(l.p.st.boxes.ticked(G::Electricity, 1));
    EXPECT_FALSE(l.status.stale());

    // The display of a stored set shows its criteria with its results.
    tick(ctx, G::PBA, 1);
    waitReady();
    EXPECT_TRUE(l.status.stale());
    const int schools =
        static_cast<int>(l.p.st.listEntries().indexOf(QStringLiteral("Schools Built Before 1950")));
    ASSERT_GE(schools, 0);
    selectSetsEntry(ctx, schools);
    waitReady();
    EXPECT_FALSE(l.status.stale());
    EXPECT_TRUE(l.p.st.boxes.ticked(G::PBA, 1));
    EXPECT_EQ(*l.status.count(), sqlCount(ctx).surveyed);

    // "Sorry, there are no buildings": nothing is shown, the results stay those of the set.
    l.p.st.boxes.setStartingStates();
    tick(ctx, G::PBA, 2);
    tick(ctx, G::thesize, 7);
    tick(ctx, G::theRegion, 1);
    showNewSet(ctx);
    waitReady();
    EXPECT_TRUE(l.status.stale());
    EXPECT_EQ(l.p.user.prompts.back().text,
              QStringLiteral("Sorry, there are no buildings that meet your criteria."));
    QDir::setCurrent(before);
}

TEST(StatusLine, ASupersededCountNeverOverwritesANewerOne) {
    Live l;
    l.status.setInlineRecords(0); // every count off the window's thread, as for a large store
    std::counting_semaphore<4> gate(0);
    std::atomic<std::uint64_t> held{0};
    std::atomic<bool> heldSawStop{false};
    l.status.runner().setBeforeWork([&](std::uint64_t g, const std::stop_token& stop) {
        if (g == held.load()) {
            gate.acquire();
            heldSawStop = stop.stop_requested();
        }
    });
    held = l.status.runner().generation() + 1;
    tick(l.p.ctx, G::PBA, 7); // offices: this count waits at the gate
    QCoreApplication::processEvents();
    EXPECT_TRUE(l.status.text().startsWith(QStringLiteral("counting...")))
        << l.status.text().toStdString();
    EXPECT_FALSE(l.status.count());
    EXPECT_TRUE(l.status.pending());
    tick(l.p.ctx, G::PBA, 1); // offices or schools: a newer count that lands at once
    waitReady();
    const Sql both = sqlCount(l.p.ctx);
    ASSERT_TRUE(l.status.count());
    EXPECT_EQ(*l.status.count(), both.surveyed);

    gate.release(); // the offices' count ends only now
    while (l.status.runner().running() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(heldSawStop);
    EXPECT_EQ(*l.status.count(), both.surveyed);
    EXPECT_EQ(l.status.weighted(), format(both.weight / 1000, Fmt::One));
}

} // namespace
