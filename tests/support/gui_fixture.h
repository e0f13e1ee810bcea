#pragma once
// The base of the widget tests: the application, started once for the process, and the main
// window as kesta starts it.

#include "app/main_window.h"
#include "core/catalogue.h"
#include "support/fixture.h"

#include <QApplication>
#include <QSize>
#include <functional>
#include <gtest/gtest.h>

namespace kesta::test {

/// The process's QApplication, made on the first call and never destroyed: Qt tears down its
/// own globals at exit, and an application destroyed before them crashes there. Whatever must
/// hold before the application exists (an attribute, a platform setting) is set before the
/// first call.
QApplication& application();

/// Delivers the events pending, `rounds` times over (a layout posts more as it settles).
void settle(int rounds = 3);

/// Waits until the background work in flight has landed (the store's load, counts, sampling
/// errors); a failed wait fails the test.
void waitReady();

/// The command of the main window's menu bar captioned `caption` ("&" included), or the item
/// captioned `item` of that menu; nullptr when there is none.
QAction* menuCommand(const MainWindow& win, const char* caption, const char* item = nullptr);

/// Brings the tab of criteria box (g, index) to the front and clicks the box near its indicator,
/// as a person would, then waits for the background work it starts.
void clickBox(MainWindow& win, G g, int index);

/// A widget test whose suite starts the application.
class GuiTest : public ::testing::Test {
public:
    static void SetUpTestSuite() { application(); }
};

class StartedWindow;

/// How a test wants the main window started.
struct WindowSetup {
    /// Runs once the window is made, before the start-up.
    std::function<void(StartedWindow&)> beforeStartup = {};
    /// The size the window is shown at; empty: its own, or the desk's when `maximized`.
    QSize size = {};
    /// Shown as kesta shows it (MainWindow::showOnDesk).
    bool maximized = false;
    /// The column store loads beside the start-up, as in kesta (MainWindow::loadSurvey()).
    bool store = true;
};

/// The program as kesta starts it: a program folder with its database, the main window made
/// on its context, the start-up run, the window shown and the events pending delivered. The
/// current folder the start-up sets is given back at the end.
class StartedWindow {
public:
    explicit StartedWindow(const WindowSetup& setup = {});
    StartedWindow(const QString& database, const WindowSetup& setup);
    ~StartedWindow();
    StartedWindow(const StartedWindow&) = delete;
    StartedWindow& operator=(const StartedWindow&) = delete;

    /// The menu command with these captions ("&" included); fails the test when there is none.
    void trigger(const char* caption, const char* item = nullptr);

    Program program;
    MainWindow win;

private:
    QString m_before;
};

} // namespace kesta::test
