/*
 * Runs the real main window inside a test and drives it by mouse and menu. StartedWindow builds
 * the program and window, runs the start-up, shows the window and delivers pending events, after
 * which clickBox and trigger can act on it.
 */
#include "support/gui_fixture.h"

#include "app/startup.h"
#include "core/runner.h"
#include "criteria/criteria_view.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace kesta::test {

QApplication& application() {
    static int argc = 1;
    static char name[] = "kesta-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void settle(int rounds) {
    for (int i = 0; i < rounds; ++i)
        QApplication::processEvents();
}

void waitReady() {
    // A failed ASSERT leaves only this function, so the caller carries on after the failure is
    // recorded.
    ASSERT_TRUE(Pending::waitAll(60000));
}

void clickBox(MainWindow& win, G g, int index) {
    CriteriaBox* b = win.criteria()->box(g, index);
    // The tab comes forward and its events run before the click, so the box is laid out when its
    // height is read; a height of 20 puts the click at (5, 10).
    win.criteria()->setCurrentIndex(groupDef(g).tab);
    QCoreApplication::processEvents();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2));
    waitReady();
}

QAction* menuCommand(const MainWindow& win, const char* caption, const char* item) {
    for (QAction* a : win.menuBar()->actions()) {
        if (a->text() != QLatin1String(caption))
            continue;
        if (!item)
            return a;
        if (a->menu())
            for (QAction* sub : a->menu()->actions())
                if (sub->text() == QLatin1String(item))
                    return sub;
    }
    return nullptr;
}

StartedWindow::StartedWindow(const WindowSetup& setup) : StartedWindow(bundledDatabase(), setup) {}

// The comma expression makes the QApplication before any member, since widgets cannot be built
// without one.
StartedWindow::StartedWindow(const QString& database, const WindowSetup& setup)
    : program((application(), database)), win(program.ctx), m_before(QDir::currentPath()) {
    if (setup.beforeStartup)
        setup.beforeStartup(*this);
    if (setup.store)
        win.loadSurvey();
    unguarded(program.ctx, [&] { startup(program.ctx); });
    if (!setup.size.isEmpty())
        win.resize(setup.size);
    if (setup.maximized)
        win.showOnDesk();
    else
        win.show();
    settle();
}

StartedWindow::~StartedWindow() {
    // Runs before the members are destroyed, so the process has left the temporary folder when
    // that is removed.
    QDir::setCurrent(m_before);
}

void StartedWindow::trigger(const char* caption, const char* item) {
    QAction* a = menuCommand(win, caption, item);
    if (!a) {
        ADD_FAILURE() << "no menu command " << caption << (item ? " " : "") << (item ? item : "");
        return;
    }
    a->trigger();
    settle();
}

} // namespace kesta::test
