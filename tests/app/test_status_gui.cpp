// The window with its column store: the status line beside the status bar's passing notes, its
// colours, the bar over the grids, the reliability window while it estimates, the criteria
// tips' counts against SQL for every box, and the compare window's shading against the
// estimator.
#include "app/main_window.h"
#include "app/startup.h"
#include "app/status.h"
#include "core/database.h"
#include "core/elided_view.h"
#include "criteria/composer.h"
#include "criteria/criteria_view.h"
#include "criteria/tips.h"
#include "results/results_view.h"
#include "results/shading.h"
#include "sets/compare.h"
#include "sets/compare_window.h"
#include "sets/restore.h"
#include "sets/setslist.h"
#include "support/gui_fixture.h"
#include "support/sql_estimator.h"
#include "survey/loaded.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>
#include <semaphore>

using namespace kesta;
using namespace kesta::test;

namespace {

/// The program as kesta starts it: the store loading beside the start-up, the window shown.
struct Started : StartedWindow {
    Started()
        : StartedWindow({.beforeStartup = [](StartedWindow& w) { w.win.loadSurvey(); },
                         .size = QSize(1280, 800)}) {
        waitReady();
    }
    Program& p = program;
    QLabel* line() const {
        return win.statusBar()->findChild<QLabel*>(QStringLiteral("livecount"));
    }
    QLabel* bar() const { return win.findChild<QLabel*>(QStringLiteral("stalebar")); }
    void click(G g, int index) { clickBox(win, g, index); }
};

TEST(StatusGui, TheCountShowsBesideTheStatusBarsNotesAndTheBarOverTheGridsFollowsTheCriteria) {
    Started s;
    QLabel* line = s.line();
    QLabel* bar = s.bar();
    ASSERT_TRUE(line);
    ASSERT_TRUE(bar);
    EXPECT_EQ(line->text(), s.win.status()->text());
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("6,751 surveyed buildings - ")));
    EXPECT_TRUE(line->isVisible());
    EXPECT_FALSE(bar->isVisible());
    // Measured while the bar is hidden, then compared once with the bar shown and once with it
    // hidden again.
    const QPoint barAt = s.win.grids()->mapTo(&s.win, QPoint());

    s.click(G::PBA, 7);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->text(), QStringLiteral("Criteria changed: press Show New Set"));
    EXPECT_TRUE(line->text().endsWith(QStringLiteral("(not yet shown)")));
    // The bar takes a place of its own: the grids stay where they were.
    EXPECT_EQ(s.win.grids()->mapTo(&s.win, QPoint()), barAt);

    // A passing note (a save's confirmation) and the count show side by side.
    s.p.st.setNote({QStringLiteral("Saved KESTADAT.xls (1 KB)"), QString(), 5000});
    QCoreApplication::processEvents();
    EXPECT_EQ(s.win.statusBar()->currentMessage(), QStringLiteral("Saved KESTADAT.xls (1 KB)"));
    EXPECT_TRUE(line->isVisible());
    // A label can count as visible and still be squeezed to no width by the message beside it.
    EXPECT_GT(line->width(), 0);

    QTest::mouseClick(s.win.button(QStringLiteral("showblds")), Qt::LeftButton);
    waitReady();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(line->text().contains(QStringLiteral("not yet shown")));
    EXPECT_EQ(line->text(), s.win.status()->text());
    EXPECT_EQ(s.win.grids()->mapTo(&s.win, QPoint()), barAt);
}

// The line over the grids names the set shown in words, follows the boxes ticked since with
// "(not yet shown)", follows the display of a stored set, and cannot name a stored set whose
// criteria it could not read.
TEST(StatusGui, TheLineOverTheGridsNamesTheSetShown) {
    Started s;
    auto* line = s.win.findChild<ElidedLabel*>(QStringLiteral("described"));
    ASSERT_TRUE(line);
    auto shows = [&](const char* words) {
        EXPECT_EQ(s.win.status()->described().toStdString(), words);
        EXPECT_EQ(line->fullText().toStdString(), words);
    };
    shows("All buildings"); // the first stored set, all buildings
    s.click(G::PBA, 7);
    s.click(G::theRegion, 3);
    shows("Office · South (not yet shown)");
    QTest::mouseClick(s.win.button(QStringLiteral("showblds")), Qt::LeftButton);
    waitReady();
    shows("Office · South");
    // The line sits over the grids, in the row of the bar that says the criteria changed.
    EXPECT_LT(line->mapTo(&s.win, QPoint()).y(), s.win.grids()->mapTo(&s.win, QPoint()).y());
    EXPECT_EQ(line->parentWidget(), s.bar()->parentWidget());

    const int row = static_cast<int>(s.p.st.listEntries().indexOf(QStringLiteral("Offices")));
    ASSERT_GE(row, 0);
    Database::open(s.p.ctx).exec(
        QStringLiteral("update sets set pbas = '7,#' where setname = 'Offices'"));
    unguarded(s.p.ctx, [&] { selectSetsEntry(s.p.ctx, row); });
    waitReady();
    ASSERT_FALSE(s.p.user.prompts.empty());
    EXPECT_EQ(s.p.user.prompts.back().title, QStringLiteral("setchex"));
    shows("criteria unknown");
    s.click(G::PBA, 2);
    shows("Food Sales, Office (not yet shown)");
    s.click(G::PBA, 2);
    shows("criteria unknown");

    unguarded(s.p.ctx, [&] {
        selectSetsEntry(s.p.ctx, static_cast<int>(s.p.st.listEntries().indexOf(
                                     QStringLiteral("Warehouses, Midwest"))));
    });
    waitReady();
    shows("Warehouse and Storage · Midwest");
}

TEST(StatusGui, WarningAndCautionColours) {
    Started s;
    const QColor normal = s.line()->palette().color(QPalette::WindowText);
    s.click(G::PBA, 10);
    s.click(G::theRegion, 1); // public order in the Northeast: a handful
    ASSERT_EQ(s.win.status()->level(), StatusLine::Level::Caution);
    const QColor caution = s.line()->palette().color(QPalette::WindowText);
    EXPECT_NE(caution, normal);
    // This second click unticks public order. The Northeast stays ticked, and with the two clicks
    // below the criteria match no building.
    s.click(G::PBA, 10);
    s.click(G::PBA, 2);
    s.click(G::thesize, 7); // no large food store in the Northeast
    ASSERT_EQ(s.win.status()->level(), StatusLine::Level::Warning);
    EXPECT_EQ(s.line()->text(), QStringLiteral("No buildings meet these criteria"));
    const QColor warning = s.line()->palette().color(QPalette::WindowText);
    EXPECT_NE(warning, normal);
    EXPECT_NE(warning, caution);
    // Asks for a clearly red hue without fixing the exact colour: with red at 200, green may be 99
    // at most.
    EXPECT_GT(warning.red(), 2 * warning.green());
}

TEST(StatusGui, TheReliabilityWindowSaysItIsEstimating) {
    Started s;
    std::counting_semaphore<2> gate(0);
    // The number the next estimate will get: if the runner stands at 4, generation 5 is held. It
    // must be read before anything starts that estimate.
    const std::uint64_t held = s.win.shading()->runner().generation() + 1;
    s.win.shading()->runner().setBeforeWork([&](std::uint64_t g, const std::stop_token&) {
        // Only the held generation blocks, until the gate is released; other estimates pass
        // straight through.
        if (g == held)
            gate.acquire();
    });
    s.win.showReliability();
    s.click(G::PBA, 7); // offices: figures not yet known
    QTest::mouseClick(s.win.button(QStringLiteral("showblds")), Qt::LeftButton);
    // Waits for the estimate to be pending, for five passes at most. waitReady() would not do
    // here, as the estimate cannot end before the gate is released.
    for (int i = 0; i < 5 && !s.win.shading()->runner().pending(); ++i)
        QCoreApplication::processEvents();
    QWidget* rel = s.win.window(QStringLiteral("reliability"));
    ASSERT_TRUE(rel);
    auto* note = rel->findChild<QLabel*>(QStringLiteral("note"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), QStringLiteral("Set: Untitled, estimating..."));
    EXPECT_TRUE(s.win.status()->text().endsWith(QStringLiteral("(estimating...)")))
        << s.win.status()->text().toStdString();
    gate.release();
    waitReady();
    // The same label is read again, so the open window has to update its note in place.
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("Set: Untitled")))
        << note->text().toStdString();
    EXPECT_FALSE(note->text().contains(QStringLiteral("estimating")));
    EXPECT_FALSE(s.win.status()->text().contains(QStringLiteral("estimating")));
}

// The wanted tip is built by boxTip() from SQL's count, so what is tested is the number in the
// tip, not its wording.
TEST(StatusGui, EveryBoxsTipCountsWhatSqlCountsForItsPredicate) {
    Started s;
    ASSERT_TRUE(s.win.survey()->ready());
    const Database db = Database::open(s.p.ctx);
    int boxes = 0;
    for (const GroupDef& d : allGroups())
        for (const BoxDef& box : d.boxes) {
            SCOPED_TRACE(QStringLiteral("%1(%2)").arg(d.qname()).arg(box.index).toStdString());
            QString condition;
            // Code groups compare a code, other boxes bring their own predicate. A box with
            // neither leaves the condition empty and is counted over the whole table.
            if (d.kind == GroupKind::Code)
                condition = codeComparison(d.id, box.index);
            else if (box.predicate)
                condition = QString::fromUtf16(box.predicate);
            const Snapshot n = db.snapshot(
                QStringLiteral("select sum(n) as n from main ") +
                (condition.isEmpty() ? QString() : QStringLiteral("where ") + condition));
            // SQL's sum over no rows is null, which stands for a count of 0 here.
            const int want = static_cast<int>(n.maybeNumber(u"n").value_or(0));
            EXPECT_EQ(s.win.criteria()->box(d.id, box.index)->toolTip(),
                      boxTip(d.id, box.index, want));
            ++boxes;
        }
    // Guards against loops that pass because they visited too few boxes.
    EXPECT_EQ(boxes, 149);
}

TEST(StatusGui, TheCompareWindowShadesWhatTheEstimatorFlags) {
    Started s;
    s.win.showCompare();
    CompareWindow* cmp = s.win.compareWindow();
    ASSERT_TRUE(cmp);
    const QStringList sets = {QStringLiteral("Federal Buildings, South"),
                              QStringLiteral("Large Hospitals (Over 200,000 SqFt)"),
                              QStringLiteral("Warehouses, Midwest")};
    cmp->setTicked(sets);
    waitReady();
    const Database db = Database::open(s.p.ctx);
    std::vector<std::shared_ptr<const Reliability>> sql;
    for (const std::optional<Criteria>& c : cmp->table().criteria) {
        ASSERT_TRUE(c);
        sql.push_back(
            std::make_shared<const Reliability>(estimateReliability(db, makesql(*c, u"short"))));
    }
    const CompareSheet want = compareSheet(cmp->table(), cmp->reference(), sql, cmp->tests());
    EXPECT_EQ(cmp->sheet().flags, want.flags);
    EXPECT_EQ(cmp->sheet().tips, want.tips);
    int flagged = 0;
    for (const auto& row : want.flags)
        for (int f : row)
            flagged += f > 0;
    EXPECT_GT(flagged, 10); // small sets: many figures are shaded
    EXPECT_TRUE(cmp->legend()->isVisibleTo(cmp));
}

} // namespace
