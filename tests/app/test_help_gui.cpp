// The help as the user reaches it: every menu command has a page that names it, F1 in each
// window opens that window's page (also from a message box that holds the program waiting),
// and the help window goes back and forward and searches every page.
#include "app/help_window.h"
#include "app/helppages.h"
#include "app/main_window.h"
#include "app/prompts_view.h"
#include "app/startup.h"
#include "criteria/criteria_view.h"
#include "support/gui_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <gtest/gtest.h>

using namespace kesta;

namespace {

using test::settle;

// The program's folder of a test holds the database; the help pages are copied beside it.
void copyHelp(const QString& folder) {
    const QDir from(test::sourceDir() + QStringLiteral("/help"));
    QDir(folder).mkpath(QStringLiteral("help"));
    for (const QString& f : from.entryList(QDir::Files))
        QFile::copy(from.filePath(f), folder + QStringLiteral("/help/") + f);
}

struct Window : test::StartedWindow {
    Window()
        : StartedWindow(
              {.beforeStartup = [](StartedWindow& w) { copyHelp(w.program.folder.path()); }}) {}
    HelpWindow* help() const {
        return static_cast<HelpWindow*>(win.window(QStringLiteral("help")));
    }
    // The page the help shows, with the place on it.
    std::string shown() const {
        const QUrl url = help()->browser()->source();
        QString page = help()->pageShown();
        if (!url.fragment().isEmpty())
            page += QLatin1Char('#') + url.fragment();
        return page.toStdString();
    }
};

// Every command of the menu bar, submenus' items included.
QList<QAction*> commands(QMenuBar* bar) {
    QList<QAction*> out;
    for (QAction* a : bar->actions()) {
        if (a->menu()) {
            for (QAction* item : a->menu()->actions())
                if (!item->isSeparator())
                    out << item;
        } else {
            out << a;
        }
    }
    return out;
}

QString pageText(const QString& file) {
    QFile f(test::sourceDir() + QStringLiteral("/help/") + file.section(QLatin1Char('#'), 0, 0));
    return f.open(QIODevice::ReadOnly) ? helpPlainText(QString::fromUtf8(f.readAll())) : QString();
}

TEST(HelpGui, EveryMenuCommandHasAPageThatNamesIt) {
    Window w;
    const QList<QAction*> all = commands(w.win.menuBar());
    EXPECT_GE(all.size(), 28);
    for (QAction* a : all) {
        const QString page = commandHelpPage(a->text());
        ASSERT_FALSE(page.isEmpty()) << "no help page for " << a->text().toStdString();
        QString caption = a->text().remove(QLatin1Char('&'));
        if (caption.endsWith(QLatin1String("...")))
            caption.chop(3);
        EXPECT_TRUE(pageText(page).contains(caption))
            << page.toStdString() << " does not name " << caption.toStdString();
    }
}

TEST(HelpGui, F1OpensThePageOfTheWindowItIsPressedIn) {
    Window w;
    QTest::keyClick(w.win.criteria(), Qt::Key_F1);
    settle();
    ASSERT_TRUE(w.help());
    EXPECT_TRUE(w.help()->isVisible());
    EXPECT_EQ(w.shown(), "index.html");
    // Help, Contents does the same.
    w.help()->hide();
    for (QAction* a : commands(w.win.menuBar()))
        if (a->text() == QLatin1String("Contents"))
            a->trigger();
    settle();
    EXPECT_TRUE(w.help()->isVisible());
    EXPECT_EQ(w.shown(), "index.html");

    struct Opened {
        const char* command;
        const char* window;
        const char* page;
    };
    const Opened windows[] = {
        {"Export Set &Data", "setupexport", "export.html"},
        {"Show &Envelope", "envelope", "tools.html#envelope"},
        {"Show &Reliability", "reliability", "reliability.html"},
        {"Com&pare Sets...", "compare", "compare.html"},
        {"Perce&ntiles...", "percentiles", "percentiles.html"},
    };
    for (const Opened& o : windows) {
        w.trigger(o.command);
        QWidget* win = w.win.window(QLatin1String(o.window));
        ASSERT_TRUE(win) << o.window;
        // Pressed in a control of the window or in the window itself.
        QWidget* target = win->findChild<QPushButton*>();
        QTest::keyClick(target ? target : win, Qt::Key_F1);
        settle();
        EXPECT_EQ(w.shown(), o.page) << o.window;
    }
    // The map, from the picture on the region tab.
    w.win.criteria()->setCurrentIndex(2);
    settle();
    static_cast<QPushButton*>(w.win.criteria()->mapButton())->click();
    settle();
    QWidget* map = w.win.window(QStringLiteral("zonemap"));
    ASSERT_TRUE(map);
    QTest::keyClick(map, Qt::Key_F1);
    settle();
    EXPECT_EQ(w.shown(), "tools.html#map");

    // A window another part of the program adds finds its page by its name.
    QWidget table;
    table.setObjectName(QStringLiteral("table"));
    table.show();
    QTest::keyClick(&table, Qt::Key_F1);
    settle();
    EXPECT_EQ(w.shown(), "tables.html");
    // F1 with a modifier is not the help key.
    w.help()->hide();
    QTest::keyClick(&table, Qt::Key_F1, Qt::ShiftModifier);
    settle();
    EXPECT_FALSE(w.help()->isVisible());
}

TEST(HelpGui, F1InADefinitionsBoxShowsItsPageInFrontOfTheBox) {
    Window w;
    DialogUser user(&w.win);
    std::string name, page;
    bool usable = false;
    // The box holds the program waiting: look at it, and at the help, from within.
    QTimer::singleShot(0, &w.win, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_TRUE(box);
        name = box->objectName().toStdString();
        QTest::keyClick(box, Qt::Key_F1);
        settle();
        page = w.shown();
        // The help is not blocked behind the box.
        usable = w.help()->isVisible() && w.help()->windowModality() == Qt::ApplicationModal;
        w.help()->close();
        box->close();
    });
    user.message(QStringLiteral("Building Definition - Office"), QStringLiteral("Office: ..."),
                 User::Buttons::Ok, User::Icon::None, User::Reply::Ok);
    EXPECT_EQ(name, "definitions");
    EXPECT_EQ(page, "tools.html#definitions");
    EXPECT_TRUE(usable);
    // Opened again from the main window, the help does not hold it waiting.
    QTest::keyClick(&w.win, Qt::Key_F1);
    settle();
    EXPECT_EQ(w.help()->windowModality(), Qt::NonModal);
}

// A help window of its own over a copy of the help pages, on the contents.
struct OpenHelp {
    test::ProgramFolder folder;
    HelpWindow window;
    OpenHelp() : window((test::application(), copyHelp(folder.path()), folder.path()), nullptr) {
        window.showContents();
        settle();
    }
};

TEST(HelpGui, BackForwardAndSearch) {
    OpenHelp open;
    HelpWindow& help = open.window;
    auto* back = help.findChild<QToolButton*>(QStringLiteral("back"));
    auto* forward = help.findChild<QToolButton*>(QStringLiteral("forward"));
    auto* home = help.findChild<QToolButton*>(QStringLiteral("home"));
    ASSERT_TRUE(back && forward && home);
    EXPECT_FALSE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());

    // A link, then back and forward again.
    help.showPage(QStringLiteral("charts.html"));
    help.showPage(QStringLiteral("images.html"));
    settle();
    EXPECT_TRUE(back->isEnabled());
    back->click();
    EXPECT_EQ(help.pageShown(), QStringLiteral("charts.html"));
    EXPECT_TRUE(forward->isEnabled());
    back->click();
    EXPECT_EQ(help.pageShown(), QStringLiteral("index.html"));
    forward->click();
    forward->click();
    EXPECT_EQ(help.pageShown(), QStringLiteral("images.html"));
    EXPECT_FALSE(forward->isEnabled());
    home->click();
    EXPECT_EQ(help.pageShown(), QStringLiteral("index.html"));
    // The contents list follows the page shown.
    auto* contents = help.findChild<QListWidget*>(QStringLiteral("contents"));
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("index.html"));

    // Typing a search lists the pages holding every word; Enter opens the first, with the
    // words marked on it.
    QTest::keyClicks(help.searchField(), QStringLiteral("relative standard"));
    settle();
    QListWidget* found = help.results();
    ASSERT_GT(found->count(), 0);
    EXPECT_TRUE(found->isVisible());
    EXPECT_FALSE(contents->isVisible());
    QStringList pages;
    for (int i = 0; i < found->count(); ++i)
        pages << found->item(i)->data(Qt::UserRole).toString();
    EXPECT_EQ(pages.constFirst(), QStringLiteral("reliability.html"));
    const QList<HelpHit> hits = searchHelp(help.pagesFolder(), QStringLiteral("relative standard"));
    ASSERT_EQ(hits.size(), pages.size());
    for (int i = 0; i < hits.size(); ++i)
        EXPECT_EQ(hits.at(i).file, pages.at(i));
    QTest::keyClick(help.searchField(), Qt::Key_Return);
    settle();
    EXPECT_EQ(help.pageShown(), QStringLiteral("reliability.html"));
    EXPECT_GE(help.browser()->extraSelections().size(), 2);
    for (const QTextEdit::ExtraSelection& mark : help.browser()->extraSelections())
        EXPECT_TRUE(mark.cursor.selectedText().compare(QLatin1String("relative"),
                                                       Qt::CaseInsensitive) == 0 ||
                    mark.cursor.selectedText().compare(QLatin1String("standard"),
                                                       Qt::CaseInsensitive) == 0);
    // Nothing found is said so; an empty field brings the contents back, marks gone.
    help.searchField()->setText(QStringLiteral("zzyzx"));
    settle();
    EXPECT_EQ(found->count(), 0);
    EXPECT_TRUE(help.findChild<QWidget*>(QStringLiteral("foundcount"))->isVisible());
    help.searchField()->clear();
    settle();
    EXPECT_TRUE(contents->isVisible());
    EXPECT_TRUE(help.browser()->extraSelections().isEmpty());

    // A page that is not there says so instead of showing the last one.
    help.showPage(QStringLiteral("nosuchpage.html"));
    EXPECT_TRUE(help.browser()->toPlainText().contains(QLatin1String("not found")));
}

// Both lists highlight the page shown, however it was reached, and nothing when it is not
// theirs.
TEST(HelpGui, TheListsHighlightThePageShown) {
    OpenHelp open;
    HelpWindow& help = open.window;
    auto* contents = help.findChild<QListWidget*>(QStringLiteral("contents"));
    ASSERT_TRUE(contents);
    QListWidget* found = help.results();
    auto highlighted = [](const QListWidget* list) {
        const QList<QListWidgetItem*> items = list->selectedItems();
        return items.size() == 1 ? items.front()->data(Qt::UserRole).toString() : QString();
    };
    auto holds = [](const QListWidget* list, const QString& page) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == page)
                return true;
        return false;
    };
    auto link = [&](const char* page) {
        // What a click on a link does.
        help.browser()->setSource(
            QUrl::fromLocalFile(help.pagesFolder() + QLatin1Char('/') + QLatin1String(page)));
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* shown; // "" for the page that says a page is missing
    };
    const Step steps[] = {
        {"a link", [&] { link("charts.html"); }, "charts.html"},
        {"another link", [&] { link("images.html"); }, "images.html"},
        {"back", [&] { help.browser()->backward(); }, "charts.html"},
        {"forward", [&] { help.browser()->forward(); }, "images.html"},
        {"a place on a page", [&] { help.showPage(QStringLiteral("tools.html#map")); },
         "tools.html"},
        {"a search",
         [&] { QTest::keyClicks(help.searchField(), QStringLiteral("relative standard")); },
         "tools.html"},
        {"a page found", [&] { QTest::keyClick(help.searchField(), Qt::Key_Return); },
         "reliability.html"},
        {"back from it", [&] { help.browser()->backward(); }, "tools.html"},
        {"a missing page", [&] { help.showPage(QStringLiteral("nosuchpage.html")); }, ""},
        {"the contents again", [&] { help.showContents(); }, "index.html"},
    };
    for (const Step& s : steps) {
        s.act();
        settle();
        const QString shown = QLatin1String(s.shown);
        if (!shown.isEmpty()) {
            ASSERT_EQ(help.pageShown(), shown) << s.what;
        }
        EXPECT_EQ(highlighted(contents), shown) << s.what;
        EXPECT_EQ(highlighted(found), holds(found, shown) ? shown : QString()) << s.what;
    }
}

} // namespace
