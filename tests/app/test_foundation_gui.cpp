// The window on one foundation: the clause composed once for a tick and a Show New Set, the
// statements run off the window's thread behind a gate until the store has loaded, one file's
// figures everywhere when the survey file changes outside the program, and the sampling
// errors' absence told where the store cannot be built.
#include "app/status.h"
#include "app/waitgate_view.h"
#include "core/database.h"
#include "core/surveyfile.h"
#include "criteria/composer.h"
#include "criteria/criteria_view.h"
#include "results/results_view.h"
#include "support/gui_fixture.h"
#include "survey/loaded.h"
#include "survey/work.h"
#include "tables/percentiles_window.h"
#include "tables/table_window.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

using namespace kesta;
using namespace kesta::test;

namespace {

struct Started : StartedWindow {
    explicit Started(const WindowSetup& setup = {}) : StartedWindow(setup) { waitReady(); }
    Program& p = program;
    void click(G g, int index) {
        CriteriaBox* b = win.criteria()->box(g, index);
        win.criteria()->setCurrentIndex(groupDef(g).tab);
        QCoreApplication::processEvents();
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2));
    }
    void showNewSet() {
        win.button(QStringLiteral("showblds"))->click();
        waitReady();
    }
    QString db() const { return p.ctx.databasePath(); }
    /// The surveyed buildings the status line counts for the criteria on screen.
    double counted() const { return win.status()->count().value_or(-1); }
};

TEST(FoundationGui, ATickAndAShowNewSetComposeTheClauseOnce) {
    application();
    Started s;
    const std::uint64_t before = compositionsMade();
    s.click(G::PBA, 7);
    waitReady();
    // The rules, the status line, the live count: one composition of the new boxes.
    EXPECT_EQ(compositionsMade(), before + 1);
    s.showNewSet();
    // Show New Set, the chart, the store of "Untitled" and its display (which restores the
    // same boxes), the shading and the status line take the same composition.
    EXPECT_EQ(compositionsMade(), before + 1);
    EXPECT_EQ(s.p.st.shown().kind, ShownSet::Kind::Stored);
    EXPECT_EQ(s.p.st.shown().clause, QStringLiteral("WHERE (((PBA5 = \"02\")))"));
    EXPECT_FALSE(s.win.status()->stale());
}

// Before the store has loaded the statement runs off the window's thread: the hourglass and
// the gauge show, input to the window is dropped but for the File menu, and the routine's
// message comes once the result has landed.
TEST(FoundationGui, BeforeTheStoreTheWindowWaitsWithoutTakingInput) {
    application();
    Started s({.store = false});
    ASSERT_FALSE(s.win.survey()->ready());
    // A writer holds the file, so that the statement waits for it.
    Database writer = Database::openFile(s.db());
    writer.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    // Criteria no building meets (no Northeast building in the hottest zone): the routine
    // says so, after the result.
    s.p.st.boxes.set(G::theRegion, 0, 0);
    s.p.st.boxes.set(G::theRegion, 1, 1);
    s.p.st.boxes.set(G::zone, 0, 0);
    s.p.st.boxes.set(G::zone, 5, 1);
    const int states = s.p.st.boxes.state(G::owner, 2);
    bool waited = false, hourglass = false, gauge = false, asked = true, menuOpened = false;
    std::thread::id routine;
    QTimer::singleShot(100, &s.win, [&] {
        waited = s.win.gate()->waiting();
        hourglass = s.p.st.hourglass();
        gauge = s.p.st.gauge.open;
        asked = !s.p.user.prompts.empty();
        routine = std::this_thread::get_id();
        // A click on a box and a key press are dropped; the File menu opens.
        s.click(G::owner, 2);
        QTest::keyClick(s.win.button(QStringLiteral("store")), Qt::Key_Space);
        QMenuBar* bar = s.win.menuBar();
        auto* file = bar->findChild<QMenu*>(QStringLiteral("file"));
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(file->menuAction()).center());
        menuOpened = file->isVisible();
        file->hide();
        writer.exec(QStringLiteral("COMMIT"));
    });
    const int dropped = s.win.gate()->dropped();
    s.win.button(QStringLiteral("showblds"))->click();
    waitReady();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(hourglass);
    EXPECT_TRUE(gauge);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(menuOpened);
    EXPECT_EQ(routine, std::this_thread::get_id());
    EXPECT_GT(s.win.gate()->dropped(), dropped);
    EXPECT_EQ(s.p.st.boxes.state(G::owner, 2), states);
    ASSERT_EQ(s.p.user.prompts.size(), 1u);
    EXPECT_EQ(s.p.user.prompts[0].text,
              QStringLiteral("Sorry, there are no buildings that meet your criteria."));
    EXPECT_FALSE(s.p.st.hourglass());
    EXPECT_FALSE(s.p.st.gauge.open);
    EXPECT_FALSE(s.win.gate()->waiting());
}

/// Another survey file: the bundled one cut to its first `records` records.
QString otherSurvey(const QString& folder, int records) {
    const QString path = folder + QStringLiteral("/other.mdb");
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(bundledDatabase(), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const Database db = Database::openFile(path);
    db.exec(QStringLiteral("delete from main where rowid > ?"), {records});
    return path;
}

/// What the window shows of the survey after the file changed: the set displayed again, the
/// live count, the sampling errors, a table, and Show New Set on the new file.
void expectOneFile(Started& s, double records) {
    waitReady();
    EXPECT_EQ(s.win.statusBar()->currentMessage(),
              QStringLiteral("The survey file changed; figures reloaded"));
    EXPECT_EQ(s.counted(), records);
    EXPECT_FALSE(s.win.status()->stale());
    ASSERT_TRUE(s.p.st.reliability());
    EXPECT_EQ(s.p.st.reliability()->panel[0].n, records);
    s.win.showTables();
    TableWindow* t = s.win.tablesWindow();
    t->flush();
    ASSERT_TRUE(t->table());
    EXPECT_EQ(t->table()->cells.back().records, records);
    t->close();
    // The percentiles window, open across the change, follows it.
    PercentilesWindow* pct = s.win.percentilesWindow();
    pct->flush();
    ASSERT_TRUE(pct->figures());
    EXPECT_EQ(pct->figures()->sets.front().summary.records, records);
    pct->close();
    s.showNewSet();
    EXPECT_EQ(s.p.st.panel(PanelBox::bldcount), QString::number(records));
    for (const QueuedUser::Prompt& m : s.p.user.prompts)
        EXPECT_EQ(m.text.indexOf(QLatin1String("damaged")), -1) << m.text.toStdString();
}

// The survey file renamed over, or copied over in place, while the program runs: every window
// shows the new file's figures, and a sound file is never reported as damaged.
TEST(FoundationGui, ASurveyFilePutInPlaceIsReadAgainEverywhere) {
    application();
    const std::pair<const char*, bool> ways[] = {{"renamed over", true}, {"copied over", false}};
    for (const auto& [how, rename] : ways) {
        SCOPED_TRACE(how);
        Started s;
        s.showNewSet(); // the statement's result and the store both kept
        EXPECT_EQ(s.counted(), 6751);
        s.win.showPercentiles();
        s.win.percentilesWindow()->flush();
        const QString other = otherSurvey(s.p.folder.path(), 100);
        const std::uint64_t generation = s.win.file()->generation();
        if (rename) {
            ASSERT_EQ(std::rename(QFile::encodeName(other).constData(),
                                  QFile::encodeName(s.db()).constData()),
                      0);
        } else {
            QFile from(other), to(s.db());
            ASSERT_TRUE(from.open(QIODevice::ReadOnly));
            ASSERT_TRUE(to.open(QIODevice::ReadWrite));
            ASSERT_TRUE(to.resize(0));
            ASSERT_EQ(to.write(from.readAll()), from.size());
        }
        // Coming back to the window.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&s.win, &activate);
        waitReady();
        EXPECT_EQ(s.win.file()->generation(), generation + 1);
        expectOneFile(s, 100);
    }
}

// Another program storing a set changes `sets` alone: the list is read again, the store stays.
// The program's own stores change nothing it has to read again.
TEST(FoundationGui, ASetStoredElsewhereReloadsTheListAlone) {
    application();
    Started s;
    const auto store = s.win.survey()->store();
    const std::uint64_t generation = s.win.file()->generation();
    s.p.user.answer(QStringLiteral("Mine"));
    s.win.button(QStringLiteral("store"))->click();
    waitReady();
    EXPECT_EQ(s.win.file()->check(), SurveyFile::Change::None);
    {
        const Database other = Database::openFile(s.db());
        other.exec(QStringLiteral("insert into sets (setname, bldcount) values (?, 5)"),
                   {QStringLiteral("Stored elsewhere")});
    }
    const QString selected = s.p.st.listSelectedText();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&s.win, &activate);
    waitReady();
    EXPECT_EQ(s.win.file()->generation(), generation);
    EXPECT_EQ(s.win.survey()->store(), store);
    EXPECT_TRUE(s.p.st.listEntries().contains(QStringLiteral("Stored elsewhere")));
    EXPECT_EQ(s.p.st.listSelectedText(), selected);
    EXPECT_EQ(s.win.statusBar()->currentMessage(),
              QStringLiteral("The survey file changed; figures reloaded"));
}

// A file put in place that fails the checks of an opening is told once, as at start.
TEST(FoundationGui, AnUnreadableFileInPlaceIsToldOnce) {
    application();
    Started s;
    {
        const Database db = Database::openFile(s.db());
        db.exec(QStringLiteral("update main set adjwt5 = -1 where rowid = 3"));
    }
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&s.win, &activate);
    waitReady();
    QCoreApplication::sendEvent(&s.win, &activate);
    waitReady();
    ASSERT_EQ(s.p.user.prompts.size(), 1u);
    EXPECT_NE(s.p.user.prompts[0].text.indexOf(QLatin1String("weights")), -1)
        << s.p.user.prompts[0].text.toStdString();
}

// Where the store cannot be built for want of memory, the statements still run (off the
// window's thread) and the windows beyond the panel say why there are no sampling errors.
TEST(FoundationGui, WithoutMemoryForTheStoreTheErrorsAreSaidUnavailable) {
    application();
    detail::setAllocateFault([](std::size_t) { throw std::bad_alloc(); });
    struct Cleared {
        ~Cleared() { detail::setAllocateFault({}); }
    } cleared;
    Started s;
    ASSERT_EQ(s.win.survey()->state(), LoadedSurvey::State::Failed);
    const QString why = QStringLiteral("Sampling errors unavailable: not enough memory");
    EXPECT_EQ(s.p.st.reliabilityUnavailable(), why);
    s.click(G::PBA, 7);
    s.showNewSet();
    EXPECT_EQ(s.p.st.grid(0).cell(0, 0), QStringLiteral("Untitled"));
    EXPECT_EQ(s.p.st.reliability(), nullptr);
    EXPECT_EQ(s.win.grids()->grid(1)->item(2, 1)->toolTip(), why);
}

} // namespace
