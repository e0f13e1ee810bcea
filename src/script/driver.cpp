/*
 * Plays script commands on the main window and its secondary windows, mostly as mouse and key
 * events sent to the widgets. splitWords() cuts a line into words; run() closes an open pop-up
 * menu where the command calls for it, finds the handler by name and calls it; finish() then lets
 * the event loop settle and drops leftover answers. Bad words or a missing target raise
 * ScriptError through fail(). Answers wait in ScriptUser, so a script must queue them before the
 * command that prompts. Commands that read results call waitReady() first, so that they see
 * finished work.
 */
#include "script/driver.h"

#include "app/main_window.h"
#include "core/runner.h"
#include "criteria/criteria_view.h"
#include "graphs/chart_view.h"
#include "graphs/graphs_view.h"
#include "results/results_view.h"
#include "script/choose.h"
#include "results/shading.h"
#include "script/dumps.h"
#include "script/json.h"
#include "sets/compare_window.h"
#include "sets/setslist_view.h"
#include "tables/percentiles_window.h"
#include "tables/table_window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace kesta::script {
namespace {

// The map dialog's boxes are named as arrays are elsewhere in the window: check2(3).
QAbstractButton* mapBox(QWidget* map, const QString& group, int index) {
    // Both spellings are tried, check2(3) and then check2_3, so a script writes group and index
    // the same way whichever name the widget carries.
    for (const QString& name : {QStringLiteral("%1(%2)").arg(group).arg(index),
                                QStringLiteral("%1_%2").arg(group).arg(index)})
        if (auto* b = map->findChild<QAbstractButton*>(name))
            return b;
    fail(QStringLiteral("the map dialog has no box %1(%2)").arg(group).arg(index));
}

// The drop-down lists of secondary windows, by name, and the window each is in. A list whose
// entries hold their index as data (grouped under headings) is chosen by that index.
struct WindowList {
    const char* list;
    const char* window;
    // When true, N is looked up in the entries' data and not counted as a row, so headings between
    // entries do not shift the numbers.
    bool byData = false;
};
const WindowList kWindowLists[] = {
    {"tablerows", "table"},      {"tablecols", "table"},        {"tablemeasure", "table", true},
    {"tableshow", "table"},      {"pctmeasure", "percentiles"}, {"pctweight", "percentiles"},
    {"comparetopic", "compare"},
};

} // namespace

// Words are separated by spaces or tabs. Double quotes let a word hold blanks or be empty, and
// escapes work only inside them: a b "c d" gives three words, while a\tb without quotes keeps its
// backslash. A blank line or a comment gives an empty list, which must not reach run(), as that
// reads the first word.
QStringList splitWords(const QString& line) {
    QStringList words;
    const qsizetype n = line.size();
    qsizetype i = 0;
    auto blank = [&](qsizetype k) {
        return line.at(k) == QLatin1Char(' ') || line.at(k) == QLatin1Char('\t');
    };
    while (i < n && blank(i))
        ++i;
    // Only a # that opens the line starts a comment; further on it is an ordinary character, so
    // click x #1 has three words.
    if (i < n && line.at(i) == QLatin1Char('#'))
        return {};
    while (true) {
        while (i < n && blank(i))
            ++i;
        if (i >= n)
            break;
        QString word;
        if (line.at(i) == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = line.at(i++);
                if (c == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                if (c != QLatin1Char('\\')) {
                    word += c;
                    continue;
                }
                // A backslash as the last character has nothing to escape; the word then counts as
                // not closed and fails below.
                if (i >= n)
                    break;
                const QChar e = line.at(i++);
                switch (e.unicode()) {
                case '"':
                    word += QLatin1Char('"');
                    break;
                case '\\':
                    word += QLatin1Char('\\');
                    break;
                case 't':
                    word += QLatin1Char('\t');
                    break;
                case 'r':
                    word += QLatin1Char('\r');
                    break;
                case 'n':
                    word += QLatin1Char('\n');
                    break;
                default:
                    fail(QStringLiteral("unknown escape \\%1").arg(e));
                }
            }
            if (!closed)
                fail(QStringLiteral("a quoted word is not closed"));
            // Without this test, "ab"cd would silently become two words, ab and cd.
            if (i < n && !blank(i))
                fail(QStringLiteral("a blank must follow a quoted word"));
        } else {
            while (i < n && !blank(i))
                word += line.at(i++);
        }
        words << word;
    }
    return words;
}

Driver::Driver(MainWindow& window, Context& ctx, ScriptUser& user,
               std::function<void(const QString&)> print)
    : m_window(window), m_ctx(ctx), m_user(user), m_print(std::move(print)) {}

// Needs at least one word. The order matters: the menu closes before the handler runs, and
// finish() comes last, since the handler's events may post more work. A handler that fails throws
// past finish().
void Driver::run(const QStringList& w) {
    // Answers, dumps and tooltips neither close a pop-up menu nor use up the queued answers.
    struct Command {
        const char* name;
        void (Driver::*handler)(const QStringList&);
        bool transparent;
    };
    static const Command commands[] = {
        {"click", &Driver::click, false},    {"key", &Driver::key, false},
        {"press", &Driver::press, false},    {"menu", &Driver::menu, false},
        {"sort", &Driver::sort, false},      {"select", &Driver::select, false},
        {"popup", &Driver::popup, false},    {"rightclick", &Driver::rightclick, false},
        {"tooltip", &Driver::tooltip, true}, {"dblclick", &Driver::dblclick, false},
        {"tab", &Driver::tab, false},        {"gridselect", &Driver::gridselect, false},
        {"check", &Driver::check, false},    {"answer", &Driver::answer, true},
        {"wait", &Driver::wait, false},      {"shortcut", &Driver::shortcut, false},
        {"dump", &Driver::dump, true},
    };
    const QString& cmd = w.at(0);
    const Command* command = nullptr;
    for (const Command& c : commands)
        if (cmd == QLatin1String(c.name))
            command = &c;
    const bool transparent = command && command->transparent;
    // popup ITEM picks from the menu an earlier command opened, so that menu must stay open here.
    // popup SetsList is a new request to the list and closes an old menu first.
    const bool choosing =
        cmd == QLatin1String("popup") && w.size() == 2 && w.at(1) != QLatin1String("SetsList");
    if (!transparent && !choosing)
        m_user.closePopup();
    if (!command)
        fail(QStringLiteral("unknown command \"%1\"").arg(cmd));
    (this->*command->handler)(w);
    finish(transparent);
}

// Not transparent: like a click it closes a pop-up menu beforehand and drops queued answers
// afterwards, so an answer belongs after the wait, directly before the command that prompts.
void Driver::wait(const QStringList& w) {
    arity(w, 2, 2, "wait MS | wait ready");
    if (w.at(1) == QLatin1String("ready")) {
        waitReady();
        return;
    }
    const int ms = number(w.at(1), QStringLiteral("MS"));
    if (ms < 0)
        fail(QStringLiteral("MS must not be negative"));
    QTest::qWait(ms);
}

void Driver::finish(bool transparent) {
    if (!transparent) {
        settle();
        // A copy or export asked while a table computes is made when the table lands: the
        // answers queued for the command are for the prompts it shows then.
        if (const TableWindow* tables = m_window.tablesWindow(); tables && tables->pending())
            waitReady();
        else if (const PercentilesWindow* pct = m_window.percentilesWindow(); pct && pct->pending())
            waitReady();
        // Comes last: a prompt that appears while waiting still finds its answer, and an unused
        // one cannot slip into the next command's prompt.
        m_user.dropAnswers();
    }
}

void Driver::waitReady() {
    // Whatever the last command started lands first: the store's load, the live count, the
    // sampling errors, the facts of the compare window, and the table the window's choices and
    // the criteria call for.
    if (!Pending::waitAll())
        fail(QStringLiteral("the program's background work did not finish"));
    // A second round, because landed work can leave the table to be computed anew: flush() starts
    // that computation and the second waitAll() sees it through. A hidden table window is left
    // alone.
    if (TableWindow* tables = m_window.tablesWindow(); tables && tables->isVisible()) {
        tables->flush();
        if (!Pending::waitAll())
            fail(QStringLiteral("the program's background work did not finish"));
    }
}

// processEvents() alone does not reliably carry out deleteLater(), so deferred deletions are sent
// by hand between two rounds; the second handles events that the deletions posted. Without this a
// closed object could outlive the command.
void Driver::settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QWidget* Driver::openWindow(const QString& name) const {
    return m_window.window(name);
}

// `widget` must be a QTabWidget, as the cast is static. Leaves page `index` in front and laid out,
// so that a click position worked out from a box's size afterwards is right.
void Driver::frontTab(QWidget* widget, int index) {
    auto* tabs = static_cast<QTabWidget*>(widget);
    if (tabs->currentIndex() != index) {
        QTabBar* bar = tabs->tabBar();
        const QRect r = bar->tabRect(index);
        if (r.isValid())
            QTest::mouseClick(bar, Qt::LeftButton, {}, r.center());
        if (tabs->currentIndex() != index)
            tabs->setCurrentIndex(index); // a tab scrolled out of the bar's view
    }
    // A page shown for the first time lays out its boxes only now.
    settle();
    QWidget* page = tabs->currentWidget();
    // In a scroll area the boxes lie in the inner widget, and it is that widget's layout that has
    // to be up to date.
    if (auto* area = qobject_cast<QScrollArea*>(page))
        page = area->widget();
    if (page)
        if (QLayout* l = page->layout())
            l->activate();
}

// Finds the box that GROUP and INDEX name, for click and key. The groups check2 and Check1 live in
// the map dialog, which must be open already; other groups go through findGroup(), which also
// gives the tab to bring forward.
QAbstractButton* Driver::boxTarget(const QString& group, int index) {
    if (group == QLatin1String("check2") || group == QLatin1String("Check1")) {
        QWidget* map = openWindow(QStringLiteral("zonemap"));
        if (!map)
            fail(QStringLiteral("the map dialog zonemap is not open"));
        return mapBox(map, group, index);
    }
    const GroupDef* d = findGroup(group);
    if (!d)
        fail(QStringLiteral("no criteria group \"%1\"").arg(group));
    if (!d->has(index))
        fail(QStringLiteral("%1 has no box %2").arg(group).arg(index));
    // As a person would: the box's tab comes to the front first.
    frontTab(m_window.criteria(), d->tab);
    return m_window.criteria()->box(d->id, index);
}

// Options come in any order: the last button named wins, left if none, and shift adds to it, so
// click G 2 shift right is a right click with Shift held.
void Driver::click(const QStringList& w) {
    if (w.size() < 3 || w.size() > 5)
        fail(QStringLiteral("usage: click GROUP INDEX [left|right|middle] [shift]"));
    const QString& group = w.at(1);
    const int index = number(w.at(2), QStringLiteral("INDEX"));
    Qt::MouseButton button = Qt::LeftButton;
    Qt::KeyboardModifiers mods;
    for (int k = 3; k < w.size(); ++k) {
        const QString& o = w.at(k);
        if (o == QLatin1String("left"))
            button = Qt::LeftButton;
        else if (o == QLatin1String("right"))
            button = Qt::RightButton;
        else if (o == QLatin1String("middle"))
            button = Qt::MiddleButton;
        else if (o == QLatin1String("shift"))
            mods |= Qt::ShiftModifier;
        else
            fail(QStringLiteral("unknown click option \"%1\"").arg(o));
    }
    QAbstractButton* target = boxTarget(group, index);
    // Near the indicator: the centre of a wide box can lie outside its hit area.
    QTest::mouseClick(target, button, mods, QPoint(5, target->height() / 2));
}

// The keyboard counterpart of click: the box takes the focus, as if reached with Tab, and gets the
// space bar. For the sets list, Delete is the one key accepted.
void Driver::key(const QStringList& w) {
    arity(w, 3, 3, "key GROUP INDEX | key SetsList Delete");
    if (w.at(1) == QLatin1String("SetsList")) {
        if (w.at(2) != QLatin1String("Delete"))
            fail(QStringLiteral("usage: key SetsList Delete"));
        SetsListView* list = m_window.setsList();
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Delete);
        return;
    }
    const QString& group = w.at(1);
    const int index = number(w.at(2), QStringLiteral("INDEX"));
    QAbstractButton* target = boxTarget(group, index);
    target->setFocus(Qt::TabFocusReason);
    QTest::keyClick(target, Qt::Key_Space);
}

// Two words name a button of the main window, three a window and a button in it. The button is
// found and checked before any waiting for results, and the click comes last.
void Driver::press(const QStringList& w) {
    arity(w, 2, 3, "press NAME | press WINDOW NAME");
    QAbstractButton* button = nullptr;
    if (w.size() == 2) {
        const QString& name = w.at(1);
        if (name == QLatin1String("Picture2")) {
            frontTab(m_window.criteria(), 2);
            button = qobject_cast<QAbstractButton*>(m_window.criteria()->mapButton());
        } else {
            button = m_window.button(name);
        }
        if (!button)
            fail(QStringLiteral("the main window has no button %1").arg(name));
    } else {
        QWidget* win = openWindow(w.at(1));
        if (!win)
            fail(QStringLiteral("the window %1 is not open").arg(w.at(1)));
        button = win->findChild<QAbstractButton*>(w.at(2));
        if (!button)
            fail(QStringLiteral("the window %1 has no button %2").arg(w.at(1), w.at(2)));
        // The compare window copies and exports what it shows: its estimates and tests, which
        // land a moment after a change of the ticks, first.
        if (w.at(1) == QLatin1String("compare"))
            waitReady();
        // The reliability window exports the sampling errors of the set on screen, once known.
        if (w.at(1) == QLatin1String("reliability")) {
            // flush() starts an estimate that is still only scheduled; waitReady() then waits for
            // it to land.
            m_window.shading()->flush();
            waitReady();
        }
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

// Sets the box to a state and does not merely toggle it: a box that already stands as asked gets
// no click. Hidden and greyed boxes fail before that.
void Driver::check(const QStringList& w) {
    arity(w, 4, 4, "check WINDOW BOX on|off");
    const bool on = w.at(3) == QLatin1String("on");
    if (!on && w.at(3) != QLatin1String("off"))
        fail(QStringLiteral("usage: check WINDOW BOX on|off"));
    QWidget* win = openWindow(w.at(1));
    if (!win)
        fail(QStringLiteral("the window %1 is not open").arg(w.at(1)));
    auto* box = win->findChild<QCheckBox*>(w.at(2));
    if (!box || !box->isVisible())
        fail(QStringLiteral("the window %1 has no check box %2").arg(w.at(1), w.at(2)));
    if (!box->isEnabled())
        fail(QStringLiteral("the check box %1 of %2 is greyed").arg(w.at(2), w.at(1)));
    // Near the indicator: the centre of a wide box can lie outside its hit area.
    if (box->isChecked() != on)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    // Reads the state back, so that a click without effect ends in an error here and not in a
    // wrong result later.
    if (box->isChecked() != on)
        fail(QStringLiteral("the check box %1 of %2 did not change").arg(w.at(2), w.at(1)));
}

// Captions are compared whole and case-sensitively with QAction::text(), so an & that marks a
// mnemonic is part of the caption. The action is triggered directly; no menu opens on screen.
void Driver::menu(const QStringList& w) {
    arity(w, 2, 3, "menu CAPTION [CAPTION]");
    QAction* top = nullptr;
    for (QAction* a : m_window.menuBar()->actions())
        if (a->text() == w.at(1)) {
            top = a;
            break;
        }
    if (!top)
        fail(QStringLiteral("the menu bar has no \"%1\"").arg(w.at(1)));
    if (w.size() == 2) {
        if (top->menu())
            fail(QStringLiteral("\"%1\" is a menu: name one of its items").arg(w.at(1)));
        top->trigger();
        return;
    }
    if (!top->menu())
        fail(QStringLiteral("\"%1\" is a command, not a menu").arg(w.at(1)));
    for (QAction* a : top->menu()->actions())
        if (a->text() == w.at(2)) {
            a->trigger();
            return;
        }
    fail(QStringLiteral("the menu \"%1\" has no item \"%2\"").arg(w.at(1), w.at(2)));
}

void Driver::sort(const QStringList& w) {
    arity(w, 2, 2, "sort N");
    const int n = number(w.at(1), QStringLiteral("N"));
    if (n < 0 || n > 13)
        fail(QStringLiteral("the sort menu has items 0 to 13"));
    m_window.sortItem(n)->trigger();
}

// Finds the row of the nth entry called `name`, since names may repeat: in A, B, A the name A with
// nth 2 gives row 2. select uses the row on the list widget, so the widget must show the entries
// in the order of listEntries(). No match and too few matches fail with different texts.
int Driver::setsListRow(const QString& name, int nth) const {
    if (nth < 1)
        fail(QStringLiteral("N counts the entries named TEXT from 1"));
    const QStringList& entries = m_ctx.st.listEntries();
    int seen = 0;
    for (int row = 0; row < entries.size(); ++row)
        if (entries.at(row) == name && ++seen == nth)
            return row;
    if (seen == 0)
        fail(QStringLiteral("the sets list has no entry \"%1\"").arg(name));
    fail(
        QStringLiteral("the sets list has %1 entries \"%2\", not %3").arg(seen).arg(name).arg(nth));
}

// The second word decides which list is meant and how the rest is read: the sets list and the
// compare window take texts, the drop-downs one number, List2 several numbers with commas between
// them.
void Driver::select(const QStringList& w) {
    if (w.size() < 2)
        fail(QStringLiteral(
            "usage: select SetsList TEXT [N] | select ComboN N | select List2 I,J,..."));
    const QString& what = w.at(1);
    if (what == QLatin1String("SetsList")) {
        arity(w, 3, 4, "select SetsList TEXT [N]");
        SetsListView* list = m_window.setsList();
        const int nth = w.size() > 3 ? number(w.at(3), QStringLiteral("N")) : 1;
        QListWidgetItem* item = list->item(setsListRow(w.at(2), nth));
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
        return;
    }
    if (what == QLatin1String("compare")) {
        selectCompare(w);
        return;
    }
    if (what == QLatin1String("Combo1") || what == QLatin1String("Combo2") ||
        what == QLatin1String("Combo3")) {
        arity(w, 3, 3, "select ComboN N");
        // The last digit of the name picks the drop-down: Combo2 gives index 1.
        QComboBox* combo = m_window.graphs()->combo(what.back().digitValue() - 1);
        const int n = number(w.at(2), QStringLiteral("N"));
        if (!combo->isVisible())
            fail(QStringLiteral("%1 is hidden").arg(what));
        if (n < 0 || n >= combo->count())
            fail(QStringLiteral("%1 has no entry %2").arg(what).arg(n));
        chooseEntry(combo, n);
        return;
    }
    for (const WindowList& l : kWindowLists) {
        if (what != QLatin1String(l.list))
            continue;
        arity(w, 3, 3, "select LIST N");
        const QWidget* win = openWindow(QLatin1String(l.window));
        if (!win)
            fail(QStringLiteral("the %1 window is not open").arg(QLatin1String(l.window)));
        auto* combo = win->findChild<QComboBox*>(what);
        const int n = number(w.at(2), QStringLiteral("N"));
        // findData() gives -1 when no entry holds N, which the range test below turns into the
        // script's error.
        const int row = l.byData ? combo->findData(n) : n;
        if (row < 0 || row >= combo->count())
            fail(QStringLiteral("%1 has no entry %2").arg(what).arg(n));
        const QModelIndex entry = combo->model()->index(row, combo->modelColumn());
        // chooseEntry() does not test whether the whole list is disabled, and its messages name
        // the row, which can differ from the N of the script.
        if (!combo->isEnabled() || !(combo->model()->flags(entry) & Qt::ItemIsEnabled))
            fail(QStringLiteral("entry %2 of %1 is greyed").arg(what).arg(n));
        chooseEntry(combo, row);
        return;
    }
    if (what == QLatin1String("List2")) {
        arity(w, 3, 3, "select List2 I,J,...");
        QWidget* win = openWindow(QStringLiteral("setupexport"));
        if (!win)
            fail(QStringLiteral("the window setupexport is not open"));
        auto* list = win->findChild<QAbstractItemView*>(QStringLiteral("List2"));
        if (!list)
            fail(QStringLiteral("the window setupexport has no List2"));
        const int rows = list->model()->rowCount(list->rootIndex());
        // The numbers are all checked before the first click, so a bad one leaves the selection as
        // it was. Empty parts are skipped: 1,,3 means 1 and 3.
        QList<int> wanted;
        for (const QString& part : w.at(2).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const int i = number(part.trimmed(), QStringLiteral("I"));
            if (i < 0 || i >= rows)
                fail(QStringLiteral("List2 has no entry %1").arg(i));
            wanted << i;
        }
        // Brings the selection to the wanted one by a Ctrl click on each row whose state differs:
        // with 0 and 1 selected and 1,3 wanted, rows 0 and 3 are clicked.
        for (int r = 0; r < rows; ++r) {
            const QModelIndex ix = list->model()->index(r, 0, list->rootIndex());
            const bool on = list->selectionModel()->isSelected(ix);
            if (on == wanted.contains(r))
                continue;
            list->scrollTo(ix);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              list->visualRect(ix).center());
        }
        return;
    }
    if (what == QLatin1String("compare"))
        fail(QStringLiteral("the compare window is not open"));
    fail(QStringLiteral("nothing to select named %1").arg(what));
}

// Ticks the named sets and unticks the others. The names are checked before any click, so an
// unknown one changes nothing. Row r of the list widget has to be the set at r in listedSets();
// sets of the same name are treated alike.
void Driver::selectCompare(const QStringList& w) {
    if (w.size() < 3)
        fail(QStringLiteral("usage: select compare TEXT [TEXT ...]"));
    CompareWindow* cmp = m_window.compareWindow();
    if (!cmp || !cmp->isVisible())
        fail(QStringLiteral("the compare window is not open"));
    QListWidget* list = cmp->setsList();
    const QStringList wanted = w.mid(2);
    const QStringList listed = cmp->listedSets();
    for (const QString& name : wanted)
        if (!listed.contains(name))
            fail(QStringLiteral("the compare window lists no set \"%1\"").arg(name));
    // A click on the entry's text makes it current, the space bar toggles its box: untick
    // first, so that the limit on ticked sets never refuses a wanted one.
    auto toggle = [&](int row) {
        QListWidgetItem* item = list->item(row);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
        QTest::keyClick(list, Qt::Key_Space);
        settle();
    };
    // Pass 0 unticks, pass 1 ticks: with A and B ticked and B and C wanted, A is cleared, then C
    // is set, and B gets no click.
    for (int pass = 0; pass < 2; ++pass)
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem* item = list->item(row);
            const bool on = item->checkState() == Qt::Checked;
            const bool want = wanted.contains(listed.at(row));
            if ((pass == 0 && on && !want) || (pass == 1 && !on && want))
                toggle(row);
        }
}

// Two commands in one: popup SetsList presses the mouse with Shift held on the list's current
// entry, and popup ITEM chooses from a menu that is still open from an earlier command.
void Driver::popup(const QStringList& w) {
    arity(w, 2, 3, "popup SetsList [left|right] | popup ITEM");
    if (w.at(1) != QLatin1String("SetsList")) {
        if (w.size() != 2)
            fail(QStringLiteral("usage: popup ITEM"));
        if (!m_user.popupOpen())
            fail(QStringLiteral("no pop-up menu is open"));
        if (!m_user.choosePopup(w.at(1)))
            fail(QStringLiteral("the open pop-up menu has no item \"%1\"").arg(w.at(1)));
        return;
    }
    Qt::MouseButton button = Qt::LeftButton;
    if (w.size() == 3) {
        if (w.at(2) == QLatin1String("right"))
            button = Qt::RightButton;
        else if (w.at(2) != QLatin1String("left"))
            fail(QStringLiteral("popup SetsList takes left or right"));
    }
    SetsListView* list = m_window.setsList();
    QPoint pos(5, 5);
    if (QListWidgetItem* item = list->currentItem())
        pos = list->visualItemRect(item).center();
    QTest::mousePress(list->viewport(), button, Qt::ShiftModifier, pos);
    QTest::mouseRelease(list->viewport(), button, Qt::ShiftModifier, pos);
}

// Unlike popup SetsList, sends a plain right click without Shift, and scrolls the current entry
// into view first.
void Driver::rightclick(const QStringList& w) {
    arity(w, 2, 2, "rightclick SetsList");
    if (w.at(1) != QLatin1String("SetsList"))
        fail(QStringLiteral("usage: rightclick SetsList"));
    SetsListView* list = m_window.setsList();
    QPoint pos(5, 5);
    if (QListWidgetItem* item = list->currentItem()) {
        list->scrollToItem(item);
        pos = list->visualItemRect(item).center();
    }
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, pos);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, pos);
}

// Prints the text as a JSON object. It is read from the widget without showing a tip or moving the
// mouse, so the box's tab need not be in front. Waiting first keeps the text from being read in
// the middle of background work.
void Driver::tooltip(const QStringList& w) {
    arity(w, 3, 3, "tooltip GROUP INDEX | tooltip SetsList TEXT");
    waitReady();
    QString text;
    if (w.at(1) == QLatin1String("SetsList")) {
        text = m_window.setsList()->entryTip(setsListRow(w.at(2)));
    } else {
        const GroupDef* d = findGroup(w.at(1));
        if (!d)
            fail(QStringLiteral("no criteria group \"%1\"").arg(w.at(1)));
        const int index = number(w.at(2), QStringLiteral("INDEX"));
        if (!d->has(index))
            fail(QStringLiteral("%1 has no box %2").arg(w.at(1)).arg(index));
        text = m_window.criteria()->box(d->id, index)->toolTip();
    }
    m_print(JsonObject().add("text", Json::text(text)).encoded());
}

void Driver::dblclick(const QStringList& w) {
    arity(w, 2, 2, "dblclick CHART");
    ChartView* chart = m_window.graphs()->chart(chartId(w.at(1)));
    if (!chart->isVisible())
        fail(QStringLiteral("the chart %1 is hidden").arg(w.at(1)));
    // The events go to the widget under the centre (the plot's viewport), as the mouse's would.
    const QPoint centre = chart->rect().center();
    QWidget* target = chart->childAt(centre);
    if (!target)
        target = chart;
    // The child under the centre has its own origin, so the point is converted to its coordinates
    // before the events are sent.
    const QPoint c = target->mapFrom(chart, centre);
    // Press, release, double-click, release is the order in which a real double click arrives.
    QTest::mousePress(target, Qt::LeftButton, {}, c);
    QTest::mouseRelease(target, Qt::LeftButton, {}, c);
    QTest::mouseDClick(target, Qt::LeftButton, {}, c);
    QTest::mouseRelease(target, Qt::LeftButton, {}, c);
}

// KEYS is read in the portable form, such as Ctrl+C, whatever the language of the system. Without
// WINDOW the keys go to the main window.
void Driver::shortcut(const QStringList& w) {
    arity(w, 2, 3, "shortcut KEYS | shortcut WINDOW KEYS");
    QWidget* win = &m_window;
    if (w.size() == 3) {
        win = openWindow(w.at(1));
        if (!win || !win->isVisible())
            fail(QStringLiteral("the window %1 is not open").arg(w.at(1)));
    }
    const QString& keys = w.back();
    const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::PortableText);
    if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown)
        fail(QStringLiteral("\"%1\" is no key sequence").arg(keys));
    // A shortcut works in the active window only: as a person would, the window comes first.
    if (QApplication::activeWindow() != win) {
        win->raise();
        win->activateWindow();
    }
    // Activation is asked of the window system and can arrive later, so it is waited for, up to
    // five seconds; keys sent earlier would not fire the window's shortcuts.
    if (!QTest::qWaitFor([win] { return QApplication::activeWindow() == win; }, 5000))
        fail(QStringLiteral("the window %1 did not become active").arg(win->objectName()));
    // A sequence can hold several chords, sent one after another. The focus is looked up again for
    // each, as the one before may have moved it.
    for (int i = 0; i < sequence.count(); ++i) {
        // The key goes where the keyboard's would: to the widget with the focus.
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != win)
            target = win;
        QTest::keyClick(target, sequence[i].key(), sequence[i].keyboardModifiers());
    }
}

void Driver::tab(const QStringList& w) {
    arity(w, 3, 3, "tab tab1 N | tab Tab2 N");
    QTabWidget* tabs = nullptr;
    if (w.at(1) == QLatin1String("tab1"))
        tabs = m_window.criteria();
    else if (w.at(1) == QLatin1String("Tab2"))
        tabs = m_window.grids();
    else
        fail(QStringLiteral("no tab strip %1 (tab1, Tab2)").arg(w.at(1)));
    const int n = number(w.at(2), QStringLiteral("N"));
    if (n < 0 || n >= tabs->count())
        fail(QStringLiteral("%1 has no tab %2").arg(w.at(1)).arg(n));
    frontTab(tabs, n);
}

// Selects a rectangle in the grid whose tab is in front, given by two opposite corners. All four
// numbers are checked against the grid before the first click, so a bad one changes nothing.
void Driver::gridselect(const QStringList& w) {
    arity(w, 5, 5, "gridselect R1 C1 R2 C2");
    const int id = m_ctx.st.tab2Front();
    GridView* view = m_window.grids()->grid(id);
    const Grid& g = m_ctx.st.grid(id);
    int v[4];
    for (int k = 0; k < 4; ++k) {
        v[k] = number(w.at(k + 1), QStringLiteral("R1 C1 R2 C2"));
        const int limit = k % 2 == 0 ? g.rows() : g.cols();
        if (v[k] < 0 || v[k] >= limit)
            fail(QStringLiteral("grid %1 has %2 rows and %3 columns")
                     .arg(id)
                     .arg(g.rows())
                     .arg(g.cols()));
    }
    // Scrolls before it measures, because visualRect() depends on the scroll position; for the
    // same reason each corner is measured right before its own click.
    auto cellCentre = [&](int r, int c) {
        const QModelIndex ix = view->model()->index(r, c);
        view->scrollTo(ix);
        return view->visualRect(ix).center();
    };
    // Click the first corner, Shift-click the second.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCentre(v[0], v[1]));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(v[2], v[3]));
    // Puts the corners in order, so 5 2 3 4 means rows 3 to 5 and columns 2 to 4.
    const Grid::Range want{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
                           std::max(v[1], v[3])};
    const Grid::Range got = g.selection();
    // Heading cells take no mouse selection; the grid's range can still include them.
    if (got.row1 != want.row1 || got.col1 != want.col1 || got.row2 != want.row2 ||
        got.col2 != want.col2)
        m_ctx.st.grid(id).setSelection(want);
}

// Only queues the answer; a prompt raised by a later command takes it. The number of words decides
// the form: two for a button, three for a text or a file, four for a file together with the number
// of its filter.
void Driver::answer(const QStringList& w) {
    if (w.size() < 2)
        fail(QStringLiteral("usage: answer yes|no|cancel|ok | answer text TEXT | answer file PATH "
                            "| answer filter N PATH"));
    using A = ScriptUser::Answer;
    const QString& a = w.at(1);
    if (w.size() == 2) {
        if (a == QLatin1String("yes"))
            m_user.queue({A::Yes, {}});
        else if (a == QLatin1String("no"))
            m_user.queue({A::No, {}});
        else if (a == QLatin1String("cancel"))
            m_user.queue({A::Cancel, {}});
        else if (a == QLatin1String("ok"))
            m_user.queue({A::Ok, {}});
        else
            fail(QStringLiteral("unknown answer \"%1\"").arg(a));
        return;
    }
    if (w.size() == 3 && a == QLatin1String("text")) {
        m_user.queue({A::Text, w.at(2)});
    } else if (w.size() == 3 && a == QLatin1String("file")) {
        m_user.queue({A::File, w.at(2)});
    } else if (w.size() == 4 && a == QLatin1String("filter")) {
        bool ok = false;
        const int n = w.at(2).toInt(&ok);
        if (!ok || n < 0)
            fail(QStringLiteral("usage: answer filter N PATH (N a filter's number from 0)"));
        m_user.queue({A::File, w.at(3), n});
    } else {
        fail(QStringLiteral("usage: answer yes|no|cancel|ok | answer text TEXT | answer file PATH "
                            "| answer filter N PATH"));
    }
}

// Prints what the dump returns as JSON, after background work has landed. The dump also gets
// waitReady() as a callable, so that it can wait again in the middle of its work.
void Driver::dump(const QStringList& w) {
    if (w.size() < 2)
        fail(QStringLiteral("usage: dump WHAT"));
    waitReady();
    m_print(script::dump({m_window, m_ctx, m_user, [this] { waitReady(); }}, w).encoded());
}

} // namespace kesta::script
