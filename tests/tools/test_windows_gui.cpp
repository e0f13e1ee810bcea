// The export, envelope, map and help windows on the offscreen platform, opened through the main
// window as the menus open them. Each writes a screenshot into the build folder to look at.

#include "app/help_window.h"
#include "app/main_window.h"
#include "criteria/map_dialog.h"
#include "criteria/zonemap.h"
#include "export/exportfile.h"
#include "support/gui_fixture.h"
#include "tools/envelope.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// Drives the program's secondary windows as a user would and checks what they show against the
// shared state in p.st. A window test builds a Program, then a MainWindow on its context, opens a
// window through the same context and fetches it from the main window by name; the help test
// constructs its window directly. Clicks and key presses then have to show up both in the widgets
// and in p.st. The helpers check layout geometry, save pictures and build a small SQLite database
// for the envelope figures.
void screenshot(QWidget* w, const QString& name) {
    // The folder has to exist first, because saving a pixmap does not create missing directories.
    // mkpath also succeeds when the folder is already there.
    QDir().mkpath(buildDir() + QStringLiteral("/screenshots"));
    const QString path = buildDir() + QStringLiteral("/screenshots/") + name;
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
}

// Every child widget lies inside its parent and no two visible siblings overlap.
void expectTidy(QWidget* top) {
    // A widget's geometry is in its parent's coordinates, so it can be compared directly with the
    // parent's own rectangle. isVisibleTo skips deliberately hidden children yet still works if
    // the top window itself is not shown.
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top) || !w->parentWidget())
            continue;
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
            << w->objectName().toStdString() << " is clipped";
    }
}

// Compares each pair once. Geometries are relative to the parent, so the widgets passed in must
// share one parent for the result to mean anything, and none may be null.
void expectNoOverlap(const QList<QWidget*>& ws) {
    for (int i = 0; i < ws.size(); ++i)
        for (int j = i + 1; j < ws.size(); ++j)
            EXPECT_FALSE(ws[i]->geometry().intersects(ws[j]->geometry()))
                << ws[i]->objectName().toStdString() << " overlaps "
                << ws[j]->objectName().toStdString();
}

// Creates a one-row database in the caller's temporary folder and returns its path. The inner
// block destroys the query and the connection handle before removeDatabase, which Qt requires to
// be called with no handle to that connection left alive.
QString databaseWithEnvelope(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("kesta.mdb"));
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("gui"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("create table main (n integer, adjwt5 real, glsspc5 real, "
                              "nfloor5 real, bldlen5 real, bldwid5 real)"));
        q.exec(QStringLiteral("create table sets (setname text collate nocase)"));
        q.exec(QStringLiteral("insert into main values (1, 10, 25, 24.4, 1004, 606)"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("gui"));
    return path;
}

TEST(Windows, ExportDialog) {
    application();
    Program p(QString{});
    MainWindow mw(p.ctx);
    showExport(p.ctx);
    QWidget* w = mw.window(QStringLiteral("setupexport"));
    // ASSERT leaves the test at once, so a window that was not found is never dereferenced below.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Export"));
    auto* list = w->findChild<QListWidget*>(QStringLiteral("List2"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 6);
    EXPECT_TRUE(list->item(0)->isSelected());
    EXPECT_FALSE(list->item(1)->isSelected());
    ASSERT_NE(w->findChild<QLabel*>(QStringLiteral("Label1(1)")), nullptr);
    auto* exportButton = w->findChild<QPushButton*>(QStringLiteral("export"));
    ASSERT_NE(exportButton, nullptr);
    EXPECT_TRUE(exportButton->isDefault());
    EXPECT_EQ(exportButton->text(), QStringLiteral("&Export"));

    // This button selects the whole list. Deselecting row 3 afterwards must reach
    // p.st.exportWin.selected at once, without pressing Export.
    w->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(list->item(i)->isSelected()) << i;
    list->item(3)->setSelected(false);
    EXPECT_EQ(p.st.exportWin.selected, (std::array<bool, 6>{true, true, true, false, true, true}));

    expectTidy(w);
    QList<QWidget*> buttons;
    for (const char* n : {"Command1", "AddNote", "export", "cancel"})
        buttons << w->findChild<QPushButton*>(QLatin1String(n));
    buttons << list;
    expectNoOverlap(buttons);
    screenshot(w, QStringLiteral("setupexport.png"));

    // Escape has to clear the flag in the state as well as hide the widget.
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(p.st.exportWin.visible);
    EXPECT_FALSE(w->isVisible());
}

TEST(Windows, Envelope) {
    application();
    // Declared before the Program so that it is destroyed after it, and the database file outlives
    // its user.
    QTemporaryDir dir;
    Program p(databaseWithEnvelope(dir));
    MainWindow mw(p.ctx);
    // The selected entry supplies the set name in the heading; a long one also tests that the
    // label still fits.
    p.st.setListEntries({QStringLiteral("A set with a rather long name for the heading")});
    p.st.setListSelected(0);
    showEnvelope(p.ctx);
    QWidget* w = mw.window(QStringLiteral("envelope"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("KESTA Envelope Tool"));
    // A missing field yields a marker text, so the comparison fails with a readable message
    // instead of a null dereference.
    auto text = [&](const char* name) {
        auto* e = w->findChild<QLineEdit*>(QLatin1String(name));
        return e ? e->text() : QStringLiteral("<missing>");
    };
    // The row's values divided by its adjwt5 of 10 match these texts: 24.4 gives 2.44, shown as 2;
    // 1004 gives 100.4, shown as 100; 606 gives 60.6, shown as 61. The volume fits the unrounded
    // sides: 100.4 times 60.6 is about 6,084, and 24 times that is 146,016, whereas 100 by 61
    // would give 146,400.
    EXPECT_EQ(text("Stories"), QStringLiteral("2"));
    EXPECT_EQ(text("length"), QStringLiteral("100 ft"));
    EXPECT_EQ(text("wideness"), QStringLiteral("61 ft"));
    EXPECT_EQ(text("Volume"), QStringLiteral("146,016 cuft"));
    EXPECT_EQ(text("ratio"), QStringLiteral("1 to 11"));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("thelabel"))->text(),
              QStringLiteral("Average Building Envelope for the \"A set with a rather long name "
                             "for the heading\" Set"));
    expectTidy(w);
    QList<QWidget*> fields;
    for (QLineEdit* e : w->findChildren<QLineEdit*>())
        fields << e;
    for (QLabel* l : w->findChildren<QLabel*>())
        fields << l;
    expectNoOverlap(fields);
    screenshot(w, QStringLiteral("envelope.png"));

    w->close();
    EXPECT_FALSE(p.st.envelope.loaded);
}

TEST(Windows, MapDialogWritesThroughAndCloses) {
    application();
    Program p(QString{});
    MainWindow mw(p.ctx);
    // Set before opening, because the dialog takes its initial ticks from this state.
    p.st.boxes.set(G::zone, 0, 0);
    p.st.boxes.set(G::zone, 2, 1);
    p.st.boxes.set(G::zone, 3, 1);
    openZoneMap(p.ctx);
    auto* w = qobject_cast<MapDialog*>(mw.window(QStringLiteral("zonemap")));
    ASSERT_NE(w, nullptr);
    w->show();
    // Lets the show and layout events run, so the boxes have their final sizes before a click is
    // aimed by position.
    QApplication::processEvents();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Census Region and Climate Zone Selection Map"));
    EXPECT_FALSE(w->box(1, 0)->isChecked());
    EXPECT_TRUE(w->box(1, 2)->isChecked());
    EXPECT_TRUE(w->box(1, 3)->isChecked());
    EXPECT_EQ(w->box(1, 3)->text(), QStringLiteral("Zone 3 < 2,000 CDD and > 4,000 - 5,499 HDD"));

    // A click near the indicator ticks "South" and the main window's box follows.
    MapBox* south = w->box(0, 3);
    QTest::mouseClick(south, Qt::LeftButton, {}, QPoint(6, south->height() / 2));
    EXPECT_TRUE(south->isChecked());
    EXPECT_FALSE(w->box(0, 0)->isChecked());
    EXPECT_EQ(p.st.boxes.state(G::theRegion, 3), 1);
    EXPECT_EQ(p.st.boxes.state(G::theRegion, 0), 0);
    // The space bar works as a click.
    MapBox* all = w->box(1, 0);
    all->setFocus();
    // Index 0 excludes the others in its group: ticking it clears zone 2, set earlier, in both the
    // dialog and the state.
    QTest::keyClick(all, Qt::Key_Space);
    EXPECT_TRUE(all->isChecked());
    EXPECT_FALSE(w->box(1, 2)->isChecked());
    EXPECT_EQ(p.st.boxes.state(G::zone, 0), 1);
    EXPECT_EQ(p.st.boxes.state(G::zone, 2), 0);

    expectTidy(w);
    QList<QWidget*> boxes;
    for (int i = 0; i < 5; ++i)
        boxes << w->box(0, i);
    for (int i = 0; i < 6; ++i)
        boxes << w->box(1, i);
    expectNoOverlap(boxes);
    screenshot(w, QStringLiteral("zonemap.png"));

    // Opening again replaces the dialog; "Close" discards it.
    openZoneMap(p.ctx);
    QApplication::processEvents();
    auto* again = qobject_cast<MapDialog*>(mw.window(QStringLiteral("zonemap")));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, w);
    // The tick for South survives in the new dialog because it is kept in p.st.boxes, not in the
    // widget.
    EXPECT_TRUE(again->box(0, 3)->isChecked());
    // QPointer turns null when the object is destroyed, which makes the deletion observable.
    QPointer<MapDialog> guard(again);
    QTest::mouseClick(again->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    EXPECT_FALSE(p.st.zonemap.open);
    // No event loop is running here, so the pending deferred deletion has to be delivered
    // explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST(Windows, Help) {
    application();
    HelpWindow help(buildDir(), nullptr);
    help.showContents();
    QApplication::processEvents();
    EXPECT_TRUE(help.browser()->toPlainText().contains(QStringLiteral("Electronic KESTA Help")));
    screenshot(&help, QStringLiteral("help.png"));
    // Every help page opens in the browser.
    for (const QString& page : QDir(help.pagesFolder()).entryList({QStringLiteral("*.html")})) {
        // entryList returns bare file names, so the folder is put back in front.
        help.browser()->setSource(
            QUrl::fromLocalFile(help.pagesFolder() + QLatin1Char('/') + page));
        EXPECT_FALSE(help.browser()->toPlainText().isEmpty()) << page.toStdString();
    }
    // The loop leaves the browser on whichever page came last, so a fixed page is loaded for the
    // picture.
    help.browser()->setSource(
        QUrl::fromLocalFile(help.pagesFolder() + QStringLiteral("/criteria.html")));
    screenshot(&help, QStringLiteral("help-criteria.png"));
}

} // namespace
