// The keyboard on the main window and its windows: the keys of Show New Set and Store New Set,
// Esc closing the windows, the arrow keys within a criteria group, a page that scrolls the
// focused box into view, and the mark of the focus on controls that draw none of their own.
#include "app/main_window.h"
#include "app/style_view.h"
#include "criteria/composer.h"
#include "criteria/criteria_view.h"
#include "graphs/chart_view.h"
#include "graphs/graphs_view.h"
#include "results/results_view.h"
#include "support/gui_fixture.h"

#include <QApplication>
#include <QChartView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

struct Window : StartedWindow {
    Window() : StartedWindow(WindowSetup{.size = QSize(1280, 800)}) { activate(&win); }
    /// Shortcuts work in the active window only.
    static void activate(QWidget* w) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 5000));
    }
    /// A key pressed where the keyboard's would go: to the widget with the focus.
    static void press(QWidget* in, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target && target->window() == in ? target : in, key, mods);
        settle();
    }
    void click(G g, int index) {
        CriteriaBox* b = win.criteria()->box(g, index);
        win.criteria()->setCurrentIndex(groupDef(g).tab);
        settle();
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2));
        settle();
    }
    bool stale() const {
        return makesql(program.st.shownBoxes(), u"short") != makesql(program.st.boxes, u"short");
    }
};

TEST(Keys, ControlEnterShowsTheNewSetAndControlSStoresIt) {
    struct Case {
        const char* what;
        Qt::KeyboardModifiers mods;
        Qt::Key key;
    };
    const Case cases[] = {
        {"Ctrl+Return", Qt::ControlModifier, Qt::Key_Return},
        {"Ctrl and the keypad's Enter", Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter}};
    for (const Case& c : cases) {
        Window w;
        w.click(G::PBA, 7);
        ASSERT_TRUE(w.stale()) << c.what;
        Window::press(&w.win, c.key, c.mods);
        EXPECT_FALSE(w.stale()) << c.what;
        EXPECT_EQ(w.program.st.grid(0).cell(0, 0), QStringLiteral("Untitled")) << c.what;
    }
    // Return alone is no shortcut.
    Window w;
    w.click(G::PBA, 7);
    Window::press(&w.win, Qt::Key_Return);
    EXPECT_TRUE(w.stale());

    w.program.user.answer(QStringLiteral("Offices by key"));
    Window::press(&w.win, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(w.program.user.prompts.size(), 1u);
    EXPECT_EQ(w.program.user.prompts[0].title, QStringLiteral("New Set"));
    EXPECT_TRUE(w.program.st.listEntries().contains(QStringLiteral("Offices by key")));
    // A greyed Store New Set refuses the key as it refuses the mouse.
    w.program.st.setStoreEnabled(false);
    settle();
    Window::press(&w.win, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w.program.user.prompts.size(), 1u);

    EXPECT_TRUE(w.win.button(QStringLiteral("showblds"))->toolTip().contains(u"Ctrl+Enter"));
    EXPECT_TRUE(w.win.button(QStringLiteral("store"))->toolTip().contains(u"Ctrl+S"));
}

TEST(Keys, EscClosesTheWindowsAndTheHelpHasACloseButton) {
    Window w;
    struct Case {
        const char* name;
        const char* caption;
        const char* item;
    };
    const Case cases[] = {{"compare", "Com&pare Sets...", nullptr},
                          {"table", "&Tables...", nullptr},
                          {"reliability", "Show &Reliability", nullptr},
                          {"help", "&Help", "Contents"}};
    for (const Case& c : cases) {
        w.trigger(c.caption, c.item);
        QWidget* win = w.win.window(QLatin1String(c.name));
        ASSERT_TRUE(win && win->isVisible()) << c.name;
        Window::activate(win);
        Window::press(win, Qt::Key_Escape);
        EXPECT_FALSE(win->isVisible()) << c.name;
    }
    w.trigger("&Help", "Contents");
    QWidget* help = w.win.window(QStringLiteral("help"));
    auto* close = help->findChild<QPushButton*>(QStringLiteral("close"));
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    settle();
    EXPECT_FALSE(help->isVisible());
}

// The arrow keys move the focus to the nearest box of the same group that way, and nowhere
// past the group; they tick nothing. Tab still stops at every box.
TEST(Keys, ArrowKeysMoveBetweenTheBoxesOfOneGroup) {
    Window w;
    CriteriaView* criteria = w.win.criteria();
    struct Case {
        G group;
        int from;
        Qt::Key key;
        G toGroup;
        int to;
    };
    // Activities stand in three columns of five (0-4, 5-9, 10-14), the owners in a fourth.
    const Case cases[] = {
        {G::PBA, 1, Qt::Key_Down, G::PBA, 2},     {G::PBA, 2, Qt::Key_Up, G::PBA, 1},
        {G::PBA, 2, Qt::Key_Right, G::PBA, 7},    {G::PBA, 7, Qt::Key_Left, G::PBA, 2},
        {G::PBA, 4, Qt::Key_Down, G::PBA, 4},     {G::PBA, 12, Qt::Key_Right, G::PBA, 12},
        {G::owner, 1, Qt::Key_Left, G::owner, 1}, {G::Gas, 0, Qt::Key_Down, G::Gas, 1},
        {G::Gas, 0, Qt::Key_Right, G::Gas, 0},    {G::bulbs, 1, Qt::Key_Right, G::bulbs, 6},
    };
    for (const Case& c : cases) {
        criteria->setCurrentIndex(groupDef(c.group).tab);
        settle();
        const Criteria before = w.program.st.boxes;
        criteria->box(c.group, c.from)->setFocus(Qt::TabFocusReason);
        Window::press(&w.win, c.key);
        EXPECT_EQ(QApplication::focusWidget(), criteria->box(c.toGroup, c.to))
            << groupDef(c.group).qname().toStdString() << c.from << " key " << c.key;
        for (const GroupDef& d : allGroups())
            for (int i = d.first; i <= d.last; ++i)
                ASSERT_EQ(w.program.st.boxes.state(d.id, i), before.state(d.id, i));
    }
    criteria->setCurrentIndex(0);
    settle();
    criteria->box(G::PBA, 1)->setFocus(Qt::TabFocusReason);
    Window::press(&w.win, Qt::Key_Down);
    Window::press(&w.win, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), criteria->box(G::PBA, 3));
}

// Shorter than its tallest page, the strip scrolls the page's boxes, and a box the arrow keys
// reach comes into view.
TEST(Keys, AShortStripScrollsTheFocusedBoxIntoView) {
    Window w;
    auto* main = w.win.findChild<QSplitter*>(QStringLiteral("mainsplit"));
    ASSERT_TRUE(main);
    CriteriaView* criteria = w.win.criteria();
    criteria->setCurrentIndex(7);
    settle();
    const int tallest = criteria->sizeHint().height();
    const int total = main->sizes().at(0) + main->sizes().at(1);
    main->setSizes({total - 100, 100});
    settle();
    ASSERT_LT(criteria->height(), tallest);
    EXPECT_LE(criteria->height(), 104);
    auto* area = qobject_cast<QScrollArea*>(criteria->currentWidget());
    ASSERT_TRUE(area);
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    criteria->box(G::DSM, 0)->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 5; ++i)
        Window::press(&w.win, Qt::Key_Down);
    CriteriaBox* fifth = criteria->box(G::DSM, 5);
    ASSERT_EQ(QApplication::focusWidget(), fifth);
    const QRect shown(fifth->mapTo(area->viewport(), QPoint()), fifth->size());
    EXPECT_TRUE(area->viewport()->rect().contains(shown));
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
}

// The grids and lists mark their focus by their frame, the charts by a frame of their own
// when the keyboard brought the focus; a click on a chart leaves it unmarked.
TEST(Keys, ControlsWithoutAFocusMarkOfTheirOwnShowTheFocus) {
    application();
    installShellStyle();
    Window w;
    auto edge = [](QWidget* on, QWidget* of) {
        const QPoint at = of->mapTo(on, QPoint(0, of->height() / 2));
        return on->grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0);
    };
    const QColor highlight = w.win.palette().color(QPalette::Active, QPalette::Highlight);
    GridView* grid = w.win.grids()->grid(w.program.st.tab2Front());
    grid->clearFocus();
    settle();
    EXPECT_NE(edge(&w.win, grid), highlight);
    grid->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(edge(&w.win, grid), highlight);

    ChartView* chart = w.win.graphs()->chart(ChartId::Graph1);
    auto* view = qobject_cast<QChartView*>(chart->focusable());
    ASSERT_TRUE(view);
    view->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_NE(edge(view->viewport(), view->viewport()), highlight);
    grid->setFocus(Qt::TabFocusReason);
    view->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(edge(view->viewport(), view->viewport()), highlight);
}

} // namespace
