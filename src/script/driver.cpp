#include "script/driver.h"

#include "app/main_window.h"
#include "app/status.h"
#include "core/runner.h"
#include "core/safefile.h"
#include "criteria/composer.h"
#include "criteria/criteria_view.h"
#include "graphs/chart_view.h"
#include "graphs/graphs_view.h"
#include "results/reliability_window.h"
#include "results/results_view.h"
#include "results/shading.h"
#include "script/json.h"
#include "sets/compare_window.h"
#include "sets/setslist_view.h"
#include "tables/table_window.h"
#include "tables/tables.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace kesta::script {
namespace {

[[noreturn]] void fail(const QString& text) {
    throw ScriptError(text);
}

int number(const QString& word, const QString& what) {
    bool ok = false;
    const int n = word.toInt(&ok);
    if (!ok)
        fail(QStringLiteral("%1 must be a whole number, not \"%2\"").arg(what, word));
    return n;
}

void arity(const QStringList& w, int from, int to, const char* usage) {
    if (w.size() < from || w.size() > to)
        fail(QStringLiteral("usage: %1").arg(QLatin1String(usage)));
}

const char* const kChartNames[3] = {"Graph1", "Graph2", "timegraph"};

ChartId chartId(const QString& name) {
    for (int i = 0; i < 3; ++i)
        if (name == QLatin1String(kChartNames[i]))
            return static_cast<ChartId>(i);
    fail(QStringLiteral("no chart named %1 (Graph1, Graph2, timegraph)").arg(name));
}

QByteArray pngOf(const QPixmap& picture) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    return picture.save(&buffer, "PNG") ? buffer.data() : QByteArray();
}

Json error(const QString& text) {
    return JsonObject().add("error", Json::text(text));
}

// The map dialog's boxes are named as arrays are elsewhere in the window: check2(3).
QAbstractButton* mapBox(QWidget* map, const QString& group, int index) {
    for (const QString& name : {QStringLiteral("%1(%2)").arg(group).arg(index),
                                QStringLiteral("%1_%2").arg(group).arg(index)})
        if (auto* b = map->findChild<QAbstractButton*>(name))
            return b;
    fail(QStringLiteral("the map dialog has no box %1(%2)").arg(group).arg(index));
}

// Opens the drop-down, moves to the entry and presses Enter: the list's activated path.
void chooseEntry(QComboBox* combo, int n) {
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    view->setCurrentIndex(combo->model()->index(n, combo->modelColumn(), combo->rootModelIndex()));
    QTest::keyClick(view, Qt::Key_Return);
    if (view->isVisible())
        combo->hidePopup();
}

/// A table of numbers, NaN as null.
Json numberRows(const TwoWayTable& t, double (*value)(const TwoWayTable&, int, int)) {
    std::vector<Json> rows;
    for (int r = 0; r < t.rows.size(); ++r) {
        std::vector<Json> row;
        for (int c = 0; c < t.cols.size(); ++c)
            row.push_back(Json::number(value(t, r, c)));
        rows.push_back(Json::array(row));
    }
    return Json::array(rows);
}

} // namespace

QStringList splitWords(const QString& line) {
    QStringList words;
    const qsizetype n = line.size();
    qsizetype i = 0;
    auto blank = [&](qsizetype k) {
        return line.at(k) == QLatin1Char(' ') || line.at(k) == QLatin1Char('\t');
    };
    while (i < n && blank(i))
        ++i;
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

void Driver::run(const QStringList& w) {
    const QString& cmd = w.at(0);
    // Answers and dumps neither close a pop-up menu nor use up the queued answers.
    const bool transparent = cmd == QLatin1String("answer") || cmd == QLatin1String("dump") ||
                             cmd == QLatin1String("tooltip");
    const bool choosing =
        cmd == QLatin1String("popup") && w.size() == 2 && w.at(1) != QLatin1String("SetsList");
    if (!transparent && !choosing)
        m_user.closePopup();

    if (cmd == QLatin1String("click"))
        click(w);
    else if (cmd == QLatin1String("key"))
        key(w);
    else if (cmd == QLatin1String("press"))
        press(w);
    else if (cmd == QLatin1String("menu"))
        menu(w);
    else if (cmd == QLatin1String("sort"))
        sort(w);
    else if (cmd == QLatin1String("select"))
        select(w);
    else if (cmd == QLatin1String("popup"))
        popup(w);
    else if (cmd == QLatin1String("rightclick"))
        rightclick(w);
    else if (cmd == QLatin1String("tooltip"))
        tooltip(w);
    else if (cmd == QLatin1String("dblclick"))
        dblclick(w);
    else if (cmd == QLatin1String("tab"))
        tab(w);
    else if (cmd == QLatin1String("gridselect"))
        gridselect(w);
    else if (cmd == QLatin1String("answer"))
        answer(w);
    else if (cmd == QLatin1String("wait")) {
        arity(w, 2, 2, "wait MS | wait ready");
        if (w.at(1) == QLatin1String("ready")) {
            waitReady();
            return finish(transparent);
        }
        const int ms = number(w.at(1), QStringLiteral("MS"));
        if (ms < 0)
            fail(QStringLiteral("MS must not be negative"));
        QTest::qWait(ms);
    } else if (cmd == QLatin1String("dump"))
        dump(w);
    else
        fail(QStringLiteral("unknown command \"%1\"").arg(cmd));
    finish(transparent);
}

void Driver::finish(bool transparent) {
    if (!transparent) {
        settle();
        // A copy or export asked while a table computes is made when the table lands: the
        // answers queued for the command are for the prompts it shows then.
        if (const TableWindow* tables = m_window.tablesWindow(); tables && tables->pending())
            waitReady();
        m_user.dropAnswers();
    }
}

void Driver::waitReady() {
    // Whatever the last command started lands first: the store's load, the live count, the
    // sampling errors, the facts of the compare window, and the table the window's choices and
    // the criteria call for.
    if (!Pending::waitAll())
        fail(QStringLiteral("the program's background work did not finish"));
    if (TableWindow* tables = m_window.tablesWindow(); tables && tables->isVisible()) {
        tables->flush();
        if (!Pending::waitAll())
            fail(QStringLiteral("the program's background work did not finish"));
    }
}

void Driver::settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QWidget* Driver::openWindow(const QString& name) const {
    return m_window.window(name);
}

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
    if (QWidget* page = tabs->currentWidget())
        if (QLayout* l = page->layout())
            l->activate();
}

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
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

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
        QComboBox* combo = m_window.graphs()->combo(what.back().digitValue() - 1);
        const int n = number(w.at(2), QStringLiteral("N"));
        if (!combo->isVisible())
            fail(QStringLiteral("%1 is hidden").arg(what));
        if (n < 0 || n >= combo->count())
            fail(QStringLiteral("%1 has no entry %2").arg(what).arg(n));
        chooseEntry(combo, n);
        return;
    }
    if (what == QLatin1String("tablerows") || what == QLatin1String("tablecols") ||
        what == QLatin1String("tablemeasure")) {
        arity(w, 3, 3, "select tablerows|tablecols|tablemeasure N");
        const TableWindow* win = m_window.tablesWindow();
        if (!win || !win->isVisible())
            fail(QStringLiteral("the table window is not open"));
        auto* combo = win->findChild<QComboBox*>(what);
        const int n = number(w.at(2), QStringLiteral("N"));
        if (n < 0 || n >= combo->count())
            fail(QStringLiteral("%1 has no entry %2").arg(what).arg(n));
        chooseEntry(combo, n);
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
        QList<int> wanted;
        for (const QString& part : w.at(2).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const int i = number(part.trimmed(), QStringLiteral("I"));
            if (i < 0 || i >= rows)
                fail(QStringLiteral("List2 has no entry %1").arg(i));
            wanted << i;
        }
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
    for (int pass = 0; pass < 2; ++pass)
        for (int row = 0; row < list->count(); ++row) {
            QListWidgetItem* item = list->item(row);
            const bool on = item->checkState() == Qt::Checked;
            const bool want = wanted.contains(listed.at(row));
            if ((pass == 0 && on && !want) || (pass == 1 && !on && want))
                toggle(row);
        }
}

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
    const QPoint c = target->mapFrom(chart, centre);
    QTest::mousePress(target, Qt::LeftButton, {}, c);
    QTest::mouseRelease(target, Qt::LeftButton, {}, c);
    QTest::mouseDClick(target, Qt::LeftButton, {}, c);
    QTest::mouseRelease(target, Qt::LeftButton, {}, c);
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
    auto cellCentre = [&](int r, int c) {
        const QModelIndex ix = view->model()->index(r, c);
        view->scrollTo(ix);
        return view->visualRect(ix).center();
    };
    // Click the first corner, Shift-click the second.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCentre(v[0], v[1]));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(v[2], v[3]));
    const Grid::Range want{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
                           std::max(v[1], v[3])};
    const Grid::Range got = g.selection();
    // Heading cells take no mouse selection; the grid's range can still include them.
    if (got.row1 != want.row1 || got.col1 != want.col1 || got.row2 != want.row2 ||
        got.col2 != want.col2)
        m_ctx.st.grid(id).setSelection(want);
}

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

void Driver::dump(const QStringList& w) {
    if (w.size() < 2)
        fail(QStringLiteral("usage: dump WHAT"));
    const QString& what = w.at(1);
    const MainState& st = m_ctx.st;
    auto only = [&](int n, const char* usage) { arity(w, n, n, usage); };
    Json out = Json::null();
    waitReady();

    if (what == QLatin1String("boxes")) {
        only(2, "dump boxes");
        JsonObject o;
        for (const GroupDef& d : allGroups()) {
            std::vector<int> on;
            for (int i = d.first; i <= d.last; ++i)
                if (st.boxes.ticked(d.id, i))
                    on.push_back(i);
            o.add(d.qname(), Json::integers(on));
        }
        out = o;
    } else if (what == QLatin1String("mapboxes")) {
        only(2, "dump mapboxes");
        if (!st.zonemap.open) {
            out = error(QStringLiteral("the map dialog zonemap is not open"));
        } else {
            std::vector<int> regions, zones;
            for (int i = 0; i < 5; ++i)
                if (st.zonemap.check2.at(i))
                    regions.push_back(i);
            for (int i = 0; i < 6; ++i)
                if (st.zonemap.Check1.at(i))
                    zones.push_back(i);
            out = JsonObject()
                      .add("check2", Json::integers(regions))
                      .add("Check1", Json::integers(zones));
        }
    } else if (what == QLatin1String("tabs")) {
        only(2, "dump tabs");
        QStringList t1, t2;
        for (int t = 0; t < kCriteriaTabs; ++t)
            t1 << st.tabCaption(t);
        for (int t = 0; t < 3; ++t)
            t2 << st.tab2Caption(t);
        out = JsonObject()
                  .add("tab1", Json::texts(t1))
                  .add("tab1front", Json::integer(st.tab1Front()))
                  .add("Tab2", Json::texts(t2))
                  .add("Tab2front", Json::integer(st.tab2Front()));
    } else if (what == QLatin1String("panel")) {
        only(2, "dump panel");
        JsonObject o;
        for (int b = 0; b < kPanelBoxes; ++b)
            o.add(panelBoxName(static_cast<PanelBox>(b)),
                  Json::text(st.panel(static_cast<PanelBox>(b))));
        out = o;
    } else if (what == QLatin1String("grid")) {
        only(3, "dump grid N");
        const int n = number(w.at(2), QStringLiteral("N"));
        if (n < 0 || n > 2)
            fail(QStringLiteral("the grids are 0, 1 and 2"));
        const Grid& g = st.grid(n);
        std::vector<Json> rows;
        for (int r = 0; r < g.rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < g.cols(); ++c)
                cells << g.cell(r, c);
            rows.push_back(Json::texts(cells));
        }
        out = JsonObject().add("grid", Json::integer(n)).add("cells", Json::array(rows));
    } else if (what == QLatin1String("chart")) {
        only(3, "dump chart NAME");
        const ChartModel& c = st.chart(chartId(w.at(2)));
        QStringList labels, legends;
        std::vector<int> colours;
        for (int p = 1; p <= c.pointCount(); ++p) {
            labels << c.pointLabel(p);
            legends << c.legendText(p);
            colours.push_back(c.colour(p));
        }
        std::vector<Json> values;
        for (int s = 1; s <= c.setCount(); ++s) {
            std::vector<Json> row;
            for (int p = 1; p <= c.pointCount(); ++p)
                row.push_back(Json::number(c.value(s, p)));
            values.push_back(Json::array(row));
        }
        out = JsonObject()
                  .add("name", Json::text(c.name()))
                  .add("visible", Json::boolean(c.visible()))
                  .add("kind", Json::integer(c.kind()))
                  .add("title", Json::text(c.title()))
                  .add("caption", Json::text(c.caption()))
                  .add("points", Json::integer(c.pointCount()))
                  .add("sets", Json::integer(c.setCount()))
                  .add("labels", Json::texts(labels))
                  .add("legends", Json::texts(legends))
                  .add("colours", Json::integers(colours))
                  .add("values", Json::array(values))
                  .add("left", Json::integer(c.left()))
                  .add("width", Json::integer(c.width()))
                  .add("height", Json::integer(c.height()))
                  .add("thick", Json::integer(c.thickLines()))
                  .add("categories", Json::texts(c.categories()))
                  .add("axis", Json::text(c.axisTitle()));
    } else if (what == QLatin1String("combos")) {
        only(2, "dump combos");
        JsonObject o;
        for (int n = 0; n < 3; ++n) {
            const Combo& c = st.combo(n);
            o.add(QStringLiteral("Combo%1").arg(n + 1),
                  JsonObject()
                      .add("entries", Json::texts(c.entries))
                      .add("selected", Json::integer(c.selected))
                      .add("visible", Json::boolean(c.visible)));
        }
        out = o;
    } else if (what == QLatin1String("list")) {
        only(2, "dump list");
        out = JsonObject()
                  .add("entries", Json::texts(st.listEntries()))
                  .add("selected", Json::integer(st.listSelected()))
                  .add("sortcaption", Json::text(st.sortCaption()))
                  .add("checked", Json::integer(st.sortChecked()));
    } else if (what == QLatin1String("clipboard")) {
        only(2, "dump clipboard");
        out = JsonObject().add("text", Json::text(QGuiApplication::clipboard()->text()));
    } else if (what == QLatin1String("messages")) {
        only(2, "dump messages");
        std::vector<Json> items;
        for (const ScriptUser::Record& r : m_user.takeRecords()) {
            JsonObject item;
            item.add("kind", Json::text(r.kind))
                .add("title", Json::text(r.title))
                .add("text", Json::text(r.text))
                .add("buttons", Json::text(r.buttons))
                .add("icon", Json::text(r.icon))
                .add("default", Json::text(r.dflt))
                .add("answer", Json::text(r.answer));
            if (r.kind == QLatin1String("file"))
                item.add("folder", Json::text(r.folder));
            items.push_back(item);
        }
        out = JsonObject().add("messages", Json::array(items));
    } else if (what == QLatin1String("state")) {
        only(2, "dump state");
        QStringList windows;
        for (QWidget* win : m_window.openWindows())
            windows << win->objectName();
        out = JsonObject()
                  .add("trash", Json::boolean(st.trashVisible()))
                  .add("store", Json::boolean(st.storeEnabled()))
                  .add("pointer", Json::text(st.hourglass() ? QStringLiteral("hourglass")
                                                            : QStringLiteral("normal")))
                  .add("gauge", JsonObject()
                                    .add("open", Json::boolean(st.gauge.open))
                                    .add("caption", Json::text(st.gauge.caption))
                                    .add("width", Json::integer(st.gauge.barWidth)))
                  .add("windows", Json::texts(windows));
    } else if (what == QLatin1String("envelope")) {
        only(2, "dump envelope");
        const EnvelopeState& e = st.envelope;
        if (!e.loaded || !e.visible)
            out = error(QStringLiteral("the envelope window is not open"));
        else
            out = JsonObject()
                      .add("thelabel", Json::text(e.thelabel))
                      .add("Stories", Json::text(e.Stories))
                      .add("length", Json::text(e.length))
                      .add("wideness", Json::text(e.wideness))
                      .add("TotalWall", Json::text(e.TotalWall))
                      .add("Glass", Json::text(e.Glass))
                      .add("Roof", Json::text(e.Roof))
                      .add("Volume", Json::text(e.Volume))
                      .add("ratio", Json::text(e.ratio));
    } else if (what == QLatin1String("sql")) {
        only(3, "dump sql short|long");
        if (w.at(2) != QLatin1String("short") && w.at(2) != QLatin1String("long"))
            fail(QStringLiteral("usage: dump sql short|long"));
        out = JsonObject().add("sql", Json::text(makesql(st, w.at(2))));
    } else if (what == QLatin1String("screenshot")) {
        arity(w, 3, 4, "dump screenshot [WINDOW] PATH");
        const QString name = w.size() == 4 ? w.at(2) : QStringLiteral("bypba2");
        const QString path = w.back();
        QWidget* win = openWindow(name);
        if (!win)
            out = error(QStringLiteral("the window %1 is not open").arg(name));
        else if (const QByteArray png = pngOf(win->grab());
                 png.isEmpty() || !writeFileSafely(path, png).isNull())
            out = error(QStringLiteral("cannot write %1").arg(path));
        else
            out = JsonObject().add("file", Json::text(path));
    } else if (what == QLatin1String("reliability")) {
        only(2, "dump reliability");
        m_window.shading()->flush();
        waitReady();
        if (!openWindow(QStringLiteral("reliability"))) {
            out = error(QStringLiteral("the reliability window is not open"));
        } else {
            std::vector<Json> rows;
            if (const Reliability* r = st.reliability())
                for (const ReliabilityRow& row : reliabilityRows(st, *r)) {
                    const Figure& f = row.figure;
                    rows.push_back(JsonObject()
                                       .add("figure", Json::text(row.name))
                                       .add("estimate", Json::number(f.estimate))
                                       .add("se", Json::number(f.se))
                                       .add("rse", Json::number(f.rse))
                                       .add("low", Json::number(f.low))
                                       .add("high", Json::number(f.high))
                                       .add("n", Json::integer(f.n))
                                       .add("deff", Json::number(f.deff))
                                       .add("df", Json::integer(f.df)));
                }
            out = JsonObject().add("rows", Json::array(rows));
        }
    } else if (what == QLatin1String("shading")) {
        arity(w, 4, 4, "dump shading grid N");
        if (w.at(2) != QLatin1String("grid"))
            fail(QStringLiteral("usage: dump shading grid N"));
        const int n = number(w.at(3), QStringLiteral("N"));
        if (n < 0 || n > 2)
            fail(QStringLiteral("the grids are 0, 1 and 2"));
        m_window.shading()->flush();
        waitReady();
        if (const Reliability* r = st.reliability()) {
            const Grid& g = st.grid(n);
            std::vector<Json> rows;
            for (int row = 0; row < g.rows(); ++row) {
                std::vector<int> flags;
                for (int col = 0; col < g.cols(); ++col)
                    flags.push_back(cellFlag(*r, n, row, col));
                rows.push_back(Json::integers(flags));
            }
            out = JsonObject().add("grid", Json::integer(n)).add("flags", Json::array(rows));
        } else {
            out = error(QStringLiteral("the reliability shading is not shown"));
        }
    } else if (what == QLatin1String("status")) {
        only(2, "dump status");
        const StatusLine& line = *m_window.status();
        const std::optional<double> count = line.count();
        out = JsonObject()
                  .add("count", count ? Json::number(*count) : Json::null())
                  .add("weighted", Json::text(line.weighted()))
                  .add("text", Json::text(line.text()))
                  .add("stale", Json::boolean(line.stale()))
                  .add("estimating", Json::boolean(line.estimating()))
                  .add("message", Json::text(m_window.statusBar()->currentMessage()));
    } else if (what == QLatin1String("table")) {
        only(2, "dump table");
        TableWindow* win = m_window.tablesWindow();
        if (!win || !win->isVisible()) {
            out = error(QStringLiteral("the table window is not open"));
        } else {
            const TwoWayTable* t = win->table();
            QStringList dims, measures;
            for (const TableDimension& d : tableDimensions())
                dims << d.caption;
            for (const TableMeasure& m : tableMeasures())
                measures << m.caption;
            const TableChoice c = win->choice();
            JsonObject o;
            o.add("rowchoices", Json::texts(dims))
                .add("colchoices", Json::texts(dims))
                .add("measures", Json::texts(measures))
                .add("row", Json::integer(c.row))
                .add("col", Json::integer(c.col))
                .add("measure", Json::integer(c.measure));
            if (!t) {
                o.add("error", Json::text(win->note()));
            } else {
                std::vector<Json> cells, n, flags;
                for (int r = 0; r < t->rows.size(); ++r) {
                    QStringList texts;
                    std::vector<long long> counts;
                    std::vector<int> f;
                    for (int col = 0; col < t->cols.size(); ++col) {
                        texts << tableCellText(*t, r, col);
                        counts.push_back(static_cast<long long>(t->at(r, col).records));
                        f.push_back(tableCellFlag(*t, r, col));
                    }
                    cells.push_back(Json::texts(texts));
                    n.push_back(Json::integers(counts));
                    flags.push_back(Json::integers(f));
                }
                o.add("set", Json::text(t->set))
                    .add("rows", Json::texts(t->rows))
                    .add("cols", Json::texts(t->cols))
                    .add("cells", Json::array(cells))
                    .add("values", numberRows(*t, &tableCellValue))
                    .add("se", numberRows(*t, &tableCellSe))
                    .add("n", Json::array(n))
                    .add("flags", Json::array(flags));
            }
            out = o;
        }
    } else if (what == QLatin1String("compare")) {
        only(2, "dump compare");
        const CompareWindow* cmp = m_window.compareWindow();
        if (!cmp || !cmp->isVisible()) {
            out = error(QStringLiteral("the compare window is not open"));
        } else {
            std::vector<Json> rows;
            for (const QStringList& row : cmp->tableRows())
                rows.push_back(Json::texts(row));
            out = JsonObject()
                      .add("sets", Json::texts(cmp->tickedSets()))
                      .add("reference", Json::text(cmp->reference()))
                      .add("rows", Json::array(rows));
        }
    } else {
        fail(QStringLiteral("nothing to dump named \"%1\"").arg(what));
    }
    m_print(out.encoded());
}

} // namespace kesta::script
