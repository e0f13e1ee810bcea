#pragma once
// The commands of kesta-script, carried out on the real main window as a person would.

#include "core/context.h"
#include "script/args.h"
#include "script/script_user.h"

#include <QStringList>

class QAbstractButton;

class QWidget;

namespace kesta {
class MainWindow;
}

namespace kesta::script {

/// Splits a line into words: blanks separate them, double quotes hold blanks, with the escapes
/// \" \\ \t \r \n. A comment or blank line gives no words.
QStringList splitWords(const QString& line);

class Driver {
public:
    /// `print` receives each line of output (one JSON object).
    Driver(MainWindow& window, Context& ctx, ScriptUser& user,
           std::function<void(const QString&)> print);

    /// Runs one command. Throws ScriptError for an unknown command or a missing target.
    void run(const QStringList& words);

private:
    /// The criteria or map box a click or key command acts on (its tab brought to the front).
    QAbstractButton* boxTarget(const QString& group, int index);
    void click(const QStringList& w);
    void key(const QStringList& w);
    void press(const QStringList& w);
    void menu(const QStringList& w);
    void sort(const QStringList& w);
    void select(const QStringList& w);
    void selectCompare(const QStringList& w);
    void popup(const QStringList& w);
    void rightclick(const QStringList& w);
    void tooltip(const QStringList& w);
    void dblclick(const QStringList& w);
    void shortcut(const QStringList& w);
    void tab(const QStringList& w);
    void gridselect(const QStringList& w);
    void check(const QStringList& w);
    void answer(const QStringList& w);
    void wait(const QStringList& w);
    void dump(const QStringList& w);

    /// The row of the first sets-list entry named `name` (the whole name, as `dump list` prints
    /// it, not the entry's drawn text); fails when there is none.
    int setsListRow(const QString& name, int nth = 1) const;
    void frontTab(QWidget* tabs, int index);
    QWidget* openWindow(const QString& name) const;
    void settle();
    /// After a command: events delivered, unused answers dropped.
    void finish(bool transparent);
    /// Waits for the background work in flight; every dump and tooltip does this first.
    void waitReady();

    MainWindow& m_window;
    Context& m_ctx;
    ScriptUser& m_user;
    std::function<void(const QString&)> m_print;
};

} // namespace kesta::script
