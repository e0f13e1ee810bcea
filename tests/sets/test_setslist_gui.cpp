// The sets list widget: clicks select and show a set, Shift or a plain right-click opens the
// stored-set commands, the Delete key deletes, and each entry's tip tells what the set holds.
#include "app/main_window.h"
#include "app/startup.h"
#include "sets/sets_fixture.h"
#include "sets/setslist_view.h"
#include "support/gui_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace kesta;
using namespace kesta::test;

namespace {

// Runs real mouse events through the main window and compares the widget with the program's state.
// The sets have to be in the database before startup, which loads the list.
TEST(SetsListView, ClicksSelectAndShiftOpensTheCommands) {
    application();
    SetsProgram p;
    insertSet(p.db(), QStringLiteral("All Buildings"), {{"nblds", 4806.4}, {"bldcount", 6751}});
    insertSet(p.db(), QStringLiteral("Offices"),
              {{"nblds", 705.3}, {"bldcount", 1120}, {"pbas", "7"}});
    insertSet(p.db(), QStringLiteral("Warehouses, Midwest"), {{"nblds", 120.6}, {"bldcount", 9}});
    // The working directory belongs to the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    const QString before = QDir::currentPath();
    MainWindow w(p.ctx);
    startup(p.ctx);
    w.resize(1280, 800);
    w.show();
    // The pending show and layout events have to run first, since the clicks below are aimed at
    // the entries' positions on screen.
    QApplication::processEvents();

    SetsListView* list = w.setsList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentRow(), 0);

    // visualItemRect gives viewport coordinates, which is why the clicks go to the viewport and
    // not to the list itself.
    const QPoint offices = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, offices);
    EXPECT_EQ(p.st.listSelectedText(), QStringLiteral("Offices"));
    EXPECT_EQ(p.st.panel(PanelBox::nbuildings), QStringLiteral("705.3"));
    // The stored criterion "7" of the set has to arrive as a ticked box, not just its figures in
    // the panel.
    EXPECT_TRUE(p.st.boxes.ticked(G::PBA, 7));

    const QPoint last = list->visualItemRect(list->item(2)).center();
    // The click lands on the third entry while the second is selected, so a selection made by
    // mistake would be seen.
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::ShiftModifier, last);
    ASSERT_EQ(p.user.prompts.size(), 1u);
    EXPECT_EQ(p.user.prompts[0].kind, QStringLiteral("popup"));
    EXPECT_EQ(p.st.listSelectedText(), QStringLiteral("Offices")); // Shift selects nothing

    // A plain right-click opens the same commands for the entry under the pointer, which it
    // selects and shows first.
    p.user.prompts.clear();
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, last);
    ASSERT_EQ(p.user.prompts.size(), 1u);
    EXPECT_EQ(p.user.prompts[0].kind, QStringLiteral("popup"));
    EXPECT_EQ(p.user.prompts[0].title, QStringLiteral("popupmsg2"));
    EXPECT_EQ(p.user.lastPopupItems,
              (QStringList{QStringLiteral("Rename"), QStringLiteral("Delete")}));
    EXPECT_EQ(p.st.listSelectedText(), QStringLiteral("Warehouses, Midwest"));
    EXPECT_EQ(p.st.panel(PanelBox::nbuildings), QStringLiteral("120.6"));
    // Over the selected entry it selects nothing new; neither does a middle click.
    p.user.prompts.clear();
    // The middle click goes to Offices, which is not selected, and has to leave Warehouses,
    // Midwest selected.
    QTest::mouseClick(list->viewport(), Qt::MiddleButton, Qt::NoModifier, offices);
    EXPECT_TRUE(p.user.prompts.empty());
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, last);
    EXPECT_EQ(p.user.prompts.size(), 1u);
    EXPECT_EQ(p.st.listSelectedText(), QStringLiteral("Warehouses, Midwest"));

    // The picture is for looking at; no check depends on it.
    w.grab().save(buildDir() + QStringLiteral("/sets-list.png"));
    QDir::setCurrent(before);
}

// A running main window over four sets, shared by the tests below. The application is the first
// member because widgets need it to exist, and the window is made in the constructor's body
// because the sets have to be stored before startup reads them.
struct Window {
    QApplication& app = application();
    SetsProgram p;
    std::unique_ptr<MainWindow> w;
    // Initialised before the constructor's body runs, so it holds the directory from before
    // startup.
    QString before = QDir::currentPath();

    Window() {
        insertSet(p.db(), QStringLiteral("All Buildings"), {{"nblds", 4806.4}, {"bldcount", 6751}});
        // The criteria are chosen for the tip test: some hold one value, some a list of two, and
        // those not named here are left unset.
        insertSet(p.db(), QStringLiteral("Offices, South"),
                  {{"nblds", 120.5},
                   {"bldcount", 1184},
                   {"pbas", "7"},
                   {"regs", "3"},
                   {"yrs", "10,11"},
                   {"fuel", "0"},
                   {"gas", "0"},
                   {"electricity", "1"},
                   {"lights", "7,8"}});
        insertSet(p.db(), QStringLiteral("Untitled"), {{"nblds", 2.0}});
        // The entries stand at rows 0 All Buildings, 1 Offices, South, 2 Untitled and 3
        // Warehouses, Midwest. The tests below use these row numbers directly.
        insertSet(p.db(), QStringLiteral("Warehouses, Midwest"), {{"nblds", 120.6}});
        w = std::make_unique<MainWindow>(p.ctx);
        startup(p.ctx);
        w->resize(1280, 800);
        w->show();
        QApplication::processEvents();
        // Whatever startup asked or told is dropped, so a test counts only its own prompts.
        p.user.prompts.clear();
    }
    ~Window() {
        // The window goes first, while the program state it was built on still exists and before
        // the directory changes back.
        w.reset();
        QDir::setCurrent(before);
    }
    SetsListView* list() const { return w->setsList(); }
    // Selects by a real click and drops the prompts. A failed ASSERT leaves only this helper, not
    // the test that called it, so the test runs on with the earlier selection.
    void select(const char* entry) {
        const auto found = list()->findItems(QLatin1String(entry), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << entry;
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->visualItemRect(found[0]).center());
        ASSERT_EQ(p.st.listSelectedText(), QLatin1String(entry));
        p.user.prompts.clear();
    }
    // The key goes to the list itself, whereas mouse clicks go to its viewport.
    void pressDelete() {
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_Delete);
    }
};

TEST(SetsListView, TheDeleteKeyAsksTheDeleteQuestionAndRefusesTheProtectedSets) {
    Window t;
    for (const char* name : {"All Buildings", "Untitled"}) {
        t.select(name);
        t.pressDelete();
        // The key skips the pop-up, so the refusal is the first and only prompt; through the
        // pop-up it would be the second.
        ASSERT_EQ(t.p.user.prompts.size(), 1u) << name;
        EXPECT_EQ(t.p.user.prompts[0].title, QStringLiteral("Invalid Request"));
        EXPECT_EQ(t.p.user.prompts[0].text,
                  QStringLiteral("Sorry, the '") + QLatin1String(name) +
                      QStringLiteral("' building set cannot be renamed or deleted."));
        EXPECT_EQ(t.p.count(), 4);
    }
    t.select("Warehouses, Midwest");
    const QString question = QStringLiteral(
        "Are you sure you want to Permanently Remove the Warehouses, Midwest data set from the "
        "list?\r\n\r\nThis action CANNOT be undone (NOTE: The underlying data are not "
        "affected).");
    // Both answers keep all four sets. The prompts are cleared on each pass so that the question
    // is again the only one.
    for (const char* answer : {"no", "cancel"}) {
        t.p.user.prompts.clear();
        t.p.user.answer(QLatin1String(answer));
        t.pressDelete();
        ASSERT_EQ(t.p.user.prompts.size(), 1u) << answer;
        EXPECT_EQ(t.p.user.prompts[0].title, QStringLiteral("Delete Data Set"));
        EXPECT_EQ(t.p.user.prompts[0].text, question);
        EXPECT_EQ(t.p.user.prompts[0].icon, User::Icon::Exclamation);
        EXPECT_EQ(t.p.count(), 4);
    }
    // Other keys with Delete do nothing; Yes deletes and shows the first entry.
    t.p.user.prompts.clear();
    // The earlier prompts are cleared first, so an empty list proves that Shift+Delete did not
    // even ask.
    QTest::keyClick(t.list(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_TRUE(t.p.user.prompts.empty());
    t.p.user.answer(QStringLiteral("yes"));
    t.pressDelete();
    EXPECT_EQ(t.p.count(), 3);
    EXPECT_EQ(t.p.st.listEntries(),
              (QStringList{QStringLiteral("All Buildings"), QStringLiteral("Offices, South"),
                           QStringLiteral("Untitled")}));
    EXPECT_EQ(t.p.st.listSelectedText(), QStringLiteral("All Buildings"));
    // The widget's own current row is checked besides the program's state, since the two are kept
    // separately and have to agree.
    EXPECT_EQ(t.list()->currentRow(), 0);
}

TEST(SetsListView, ARightClickOpensTheCommandsForTheEntryUnderThePointer) {
    Window t;
    // Leaves exactly one prompt, the pop-up, so that the reply to the chosen command is found at
    // index 1.
    const auto rightClick = [&](int row) {
        t.p.user.prompts.clear();
        QTest::mouseClick(t.list()->viewport(), Qt::RightButton, {},
                          t.list()->visualItemRect(t.list()->item(row)).center());
        ASSERT_EQ(t.p.user.prompts.size(), 1u);
        ASSERT_EQ(t.p.user.prompts[0].kind, QStringLiteral("popup"));
    };
    // The protected sets are refused by both commands, as under Shift.
    for (int row : {0, 2})
        for (int item : {0, 1}) {
            // Rows 0 and 2 are All Buildings and Untitled. Each refusal leaves the list as it was,
            // so the row numbers hold for the next pass.
            rightClick(row);
            t.p.user.lastPopup(item);
            ASSERT_EQ(t.p.user.prompts.size(), 2u);
            EXPECT_EQ(t.p.user.prompts[1].title, QStringLiteral("Invalid Request"));
            EXPECT_EQ(t.p.user.prompts[1].text, QStringLiteral("Sorry, the '") +
                                                    t.p.st.listEntries().at(row) +
                                                    QStringLiteral("' building set cannot be "
                                                                   "renamed or deleted."));
            EXPECT_EQ(t.p.count(), 4);
        }
    rightClick(3);
    // The answer is set before the command is picked, because the question is asked within the
    // lastPopup call.
    t.p.user.answer(QStringLiteral("Warehouses, North"));
    t.p.user.lastPopup(0);
    EXPECT_EQ(t.p.user.prompts[1].title, QStringLiteral("Rename Data Set"));
    EXPECT_EQ(t.p.st.listSelectedText(), QStringLiteral("Warehouses, North"));
    // Offices, South is still at row 1 after the rename of the last entry, which the check at the
    // end relies on.
    rightClick(1);
    t.p.user.answer(QStringLiteral("yes"));
    t.p.user.lastPopup(1);
    EXPECT_EQ(t.p.user.prompts[1].title, QStringLiteral("Delete Data Set"));
    EXPECT_FALSE(t.p.st.listEntries().contains(QStringLiteral("Offices, South")));
}

TEST(SetsListView, AnEntrysTipTellsItsSurveyedBuildingsAndCriteria) {
    Window t;
    // The count comes from bldcount, 1184, and not from nblds, 120.5. Lists are told value by
    // value: yrs "10,11" reads "1980 to 1989, 1990 to 1992" and lights "7,8" reads "1 - 25%, 26 -
    // 50%". Criteria without a choice read as "Any", and gas "0" with electricity "1" share the
    // line of fuel types.
    const QString offices = t.list()->entryTip(1);
    EXPECT_EQ(offices, QStringLiteral("Offices, South\n"
                                      "Number of Buildings in Survey: 1,184\n"
                                      "Activities: Office\n"
                                      "Owner: Any Owner\n"
                                      "Regions: South\n"
                                      "Climate Zones: Any Zone\n"
                                      "Construction Dates: 1980 to 1989, 1990 to 1992\n"
                                      "Building Size (Thousand Sq. Ft. Floorspace): Any Size\n"
                                      "Heating Equipment: Any Heating Equipment\n"
                                      "Cooling Equipment: Any Cooling Equipment\n"
                                      "Fuel Types: Any Gas Equipment, Electric Main Heating\n"
                                      "Exterior Wall Materials: Any Exterior Wall Material\n"
                                      "Roofing Materials: Any Roof Material\n"
                                      "Lighting: 1 - 25%, 26 - 50%\n"
                                      "Windows/DSM: Any Windows or DSM Equipment"));
    // The tip is read when asked for: a set changed since the list was loaded tells its news.
    Database db = Database::openFile(t.p.db());
    // Changed through a separate Database object and without loading the list again, so a tip text
    // kept from the load would still say 1,184.
    db.exec(QStringLiteral("update sets set bldcount = 9 where setname = ?"),
            {QStringLiteral("Offices, South")});
    EXPECT_TRUE(t.list()->entryTip(1).startsWith(
        QStringLiteral("Offices, South\nNumber of Buildings in Survey: 9\nActivities: Office\n")));
    // A row gone since leaves the name alone.
    db.exec(QStringLiteral("delete from sets where setname = ?"), {QStringLiteral("Untitled")});
    EXPECT_EQ(t.list()->entryTip(2), QStringLiteral("Untitled"));
    // The list has four entries, so row 9 does not exist and gives an empty tip.
    EXPECT_EQ(t.list()->entryTip(9), QString());
}

// A click on a set that cannot be shown (the database gone or emptied while the program runs)
// gives one message; the list then highlights the set still on screen, as the panel shows it.
TEST(SetsListView, AClickOnASetThatCannotBeShownLeavesTheShownSetHighlighted) {
    // Two ways to lose the database under a running program: the file is gone, or it is still
    // there with a length of 0.
    const std::pair<const char*, std::function<void(const QString&)>> cases[] = {
        {"removed", [](const QString& db) { QFile::remove(db); }},
        {"emptied", [](const QString& db) { QFile(db).resize(0); }},
    };
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        // Each case needs its own window and database, since the change destroys the data.
        Window t;
        // The set shown is at row 1, not 0, so a list that fell back to its first entry would fail
        // the checks below.
        t.select("Offices, South");
        change(t.p.db());
        const QPoint warehouses = t.list()->visualItemRect(t.list()->item(3)).center();
        QTest::mouseClick(t.list()->viewport(), Qt::LeftButton, {}, warehouses);
        // Lets events still queued after the click run, so the highlight is read in its final
        // state.
        QApplication::processEvents();
        ASSERT_EQ(t.p.user.prompts.size(), 1u);
        // Only the start of the message is compared, because what follows may differ between the
        // two cases.
        EXPECT_TRUE(t.p.user.prompts[0].text.startsWith(
            QStringLiteral("The 'Warehouses, Midwest' building set cannot be shown.")));
        EXPECT_EQ(t.p.st.listSelectedText(), QStringLiteral("Offices, South"));
        EXPECT_EQ(t.list()->currentRow(), 1);
        // Qt keeps the current item and the selected items apart, so both are checked; a list
        // could have the right current row and still highlight the entry that was clicked.
        const QList<QListWidgetItem*> highlighted = t.list()->selectedItems();
        ASSERT_EQ(highlighted.size(), 1);
        EXPECT_EQ(highlighted[0]->text(), QStringLiteral("Offices, South"));
        // The clicked set would show 120.6, so the panel has kept the figures of Offices, South.
        EXPECT_EQ(t.p.st.panel(PanelBox::nbuildings), QStringLiteral("120.5"));
    }
}

// An entry's height, which every layout of the window asks for, is measured again when the
// font or the first entry changes.
TEST(SetsListView, AnEntrysHeightFollowsTheFontAndTheEntries) {
    Window t;
    SetsListView* list = t.list();
    // Asked for once before anything changes, so that a height remembered from this call would be
    // wrong after the font grows.
    const int normal = list->rowHeight();
    EXPECT_EQ(normal, list->sizeHintForRow(0));
    QFont big = list->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    list->setFont(big);
    EXPECT_GT(list->rowHeight(), normal);
    EXPECT_EQ(list->rowHeight(), list->sizeHintForRow(0));
    // A first entry on two lines is as tall as both.
    list->item(0)->setText(QStringLiteral("Two\nlines"));
    EXPECT_EQ(list->rowHeight(), list->sizeHintForRow(0));
    // One line takes about one font height and two lines about two, so one and a half separates
    // them. With a font height of 40 the entry has to be taller than 60.
    EXPECT_GT(list->rowHeight(), QFontMetrics(big).height() * 3 / 2);
}

} // namespace
