// The two-way table window: opening from the main window, following the criteria and the set
// on screen, swapping, the cells as they show, copying, and a burst of changes giving one table.
#include "tables/table_window.h"

#include "app/main_window.h"
#include "core/look_view.h"
#include "sets/setslist.h"
#include "support/fixture.h"
#include "support/gui_fixture.h"
#include "support/refused_threads.h"
#include "tables/tablechart_window.h"
#include "tables/tablerunner.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QGraphicsPathItem>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>

using namespace kesta;
using namespace kesta::test;

namespace {

/// The program at start-up, its main window shown with the alphabetically first set.
struct TablesGui : GuiTest {
    TableWindow* open() {
        if (QAction* a = menuCommand(win, "&Tables..."))
            a->trigger();
        TableWindow* w = win.tablesWindow();
        if (w)
            w->flush();
        return w;
    }
    void select(const char* name) {
        const int i = int(p.st.listEntries().indexOf(QLatin1String(name)));
        ASSERT_GE(i, 0) << name;
        selectSetsEntry(p.ctx, i);
    }
    /// The table computed directly for the criteria on screen.
    TwoWayTable direct(const TableChoice& c) const {
        return twoWayTable(*tableSurvey(p.ctx.databasePath()), p.st.boxes, c);
    }
    static void expectSameTable(const TwoWayTable& got, const TwoWayTable& want) {
        EXPECT_EQ(got.rows, want.rows);
        EXPECT_EQ(got.cols, want.cols);
        ASSERT_EQ(got.cells.size(), want.cells.size());
        for (size_t i = 0; i < want.cells.size(); ++i) {
            EXPECT_EQ(got.cells[i].records, want.cells[i].records) << i;
            const double a = got.cells[i].figure.estimate, b = want.cells[i].figure.estimate;
            EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << i;
            EXPECT_EQ(got.cells[i].figure.se, want.cells[i].figure.se) << i;
        }
    }

    StartedWindow started;
    Program& p = started.program;
    MainWindow& win = started.win;
};

TEST_F(TablesGui, OpensOnTheSetOnScreenAndFollowsTheCriteriaAndTheSetsShown) {
    // The menu command stands after "Com&pare Sets..." and opens one window.
    QStringList bar;
    for (QAction* a : win.menuBar()->actions())
        bar << a->text();
    ASSERT_GE(bar.indexOf(QStringLiteral("&Tables...")), 1);
    EXPECT_EQ(bar.indexOf(QStringLiteral("&Tables...")),
              bar.indexOf(QStringLiteral("Com&pare Sets...")) + 1);
    TableWindow* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->objectName(), QStringLiteral("table"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Two-Way Table"));
    EXPECT_TRUE(win.openWindows().contains(w));
    EXPECT_EQ(open(), w);

    // Activity by region in energy per square foot, of the set start-up shows.
    EXPECT_EQ(w->choice(), defaultTableChoice());
    ASSERT_TRUE(w->table());
    EXPECT_EQ(w->table()->set, QStringLiteral("All Buildings"));
    EXPECT_EQ(w->table()->choice, defaultTableChoice());
    expectSameTable(*w->table(), direct(defaultTableChoice()));

    // Ticking boxes filters the table; the set is no longer the one on screen.
    p.st.boxes.set(G::Theyr, 0, 0);
    p.st.boxes.set(G::Theyr, 10, 1);
    p.st.boxes.set(G::Theyr, 11, 1);
    w->flush();
    EXPECT_EQ(w->table()->set, QStringLiteral("current criteria (not yet shown)"));
    EXPECT_EQ(w->setName(), w->table()->set);
    expectSameTable(*w->table(), direct(defaultTableChoice()));

    // Displaying a stored set restores its criteria, and the table is of it.
    select("Offices");
    w->flush();
    EXPECT_EQ(w->table()->set, QStringLiteral("Offices"));
    EXPECT_EQ(w->table()->rows, (QStringList{QStringLiteral("Office"), marginCaption()}));
    expectSameTable(*w->table(), direct(defaultTableChoice()));

    // A closed window follows nothing until it opens again.
    w->close();
    QApplication::processEvents();
    const int requests = w->runner()->requests();
    select("Warehouses, Midwest");
    QApplication::processEvents();
    EXPECT_EQ(w->runner()->requests(), requests);
    EXPECT_EQ(open(), w);
    EXPECT_EQ(w->runner()->requests(), requests + 1);
    EXPECT_EQ(w->table()->set, QStringLiteral("Warehouses, Midwest"));
    EXPECT_EQ(w->table()->cols, (QStringList{QStringLiteral("Midwest"), marginCaption()}));
}

TEST_F(TablesGui, SwapMakesRowsColumns) {
    TableWindow* w = open();
    ASSERT_TRUE(w);
    const TwoWayTable before = *w->table();
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("swap")), Qt::LeftButton);
    w->flush();
    const TableChoice c = defaultTableChoice();
    EXPECT_EQ(w->choice(), (TableChoice{c.col, c.row, c.measure}));
    EXPECT_EQ(w->rowList()->currentIndex(), c.col);
    EXPECT_EQ(w->colList()->currentIndex(), c.row);
    const TwoWayTable& after = *w->table();
    ASSERT_EQ(after.rows, before.cols);
    ASSERT_EQ(after.cols, before.rows);
    for (int r = 0; r < after.rows.size(); ++r)
        for (int col = 0; col < after.cols.size(); ++col) {
            EXPECT_EQ(after.at(r, col).records, before.at(col, r).records);
            EXPECT_EQ(tableCellText(after, r, col), tableCellText(before, col, r));
            const double a = tableCellValue(after, r, col), b = tableCellValue(before, col, r);
            EXPECT_NEAR(a, b, 1e-12 * std::abs(b));
            EXPECT_NEAR(tableCellSe(after, r, col), tableCellSe(before, col, r),
                        1e-12 * std::abs(tableCellSe(before, col, r)));
        }
    EXPECT_TRUE(
        tableTitle(after).endsWith(QLatin1String("by Census Region and Principal Activity")));
}

TEST_F(TablesGui, CellsShowTheirFigureShadingMarkAndTip) {
    TableWindow* w = open();
    ASSERT_TRUE(w);
    // Floorspace per worker by vintage and size: many cells of few buildings, some shaded.
    w->setChoice({6, 5, 4});
    w->flush();
    const TwoWayTable& t = *w->table();
    QTableWidget* grid = w->grid();
    ASSERT_EQ(grid->rowCount(), t.rows.size());
    ASSERT_EQ(grid->columnCount(), t.cols.size());
    int few = 0, shaded = 0;
    for (int r = 0; r < t.rows.size(); ++r) {
        EXPECT_EQ(grid->verticalHeaderItem(r)->text(), t.rows[r]);
        for (int c = 0; c < t.cols.size(); ++c) {
            const QTableWidgetItem* item = grid->item(r, c);
            ASSERT_TRUE(item);
            EXPECT_EQ(item->text(), tableCellText(t, r, c));
            EXPECT_EQ(item->toolTip(), tableCellTip(t, r, c));
            EXPECT_EQ(item->data(Qt::UserRole + 1).toBool(), tableCellFew(t, r, c));
            const int flag = tableCellFlag(t, r, c);
            if (flag > 0) {
                EXPECT_EQ(item->background().color(), shadingColour(flag));
            }
            few += tableCellFew(t, r, c) ? 1 : 0;
            shaded += flag > 0 ? 1 : 0;
            // The margins stand out in bold.
            EXPECT_EQ(item->font().bold(), r == t.rows.size() - 1 || c == t.cols.size() - 1);
        }
    }
    EXPECT_GT(few, 0);
    EXPECT_GT(shaded, 0);
    // Headings wrap to fit their columns, and say the whole caption in their tip.
    for (int c = 0; c < t.cols.size(); ++c) {
        QTableWidgetItem* head = grid->horizontalHeaderItem(c);
        EXPECT_EQ(head->text().replace(QLatin1Char('\n'), QLatin1Char(' ')), t.cols[c]);
        EXPECT_EQ(head->toolTip(), t.cols[c]);
        const QFontMetrics fm(grid->horizontalHeader()->font());
        for (const QString& line : head->text().split(QLatin1Char('\n')))
            EXPECT_LE(fm.horizontalAdvance(line), grid->columnWidth(c)) << line.toStdString();
        for (int r = 0; r < t.rows.size(); ++r)
            EXPECT_LE(
                QFontMetrics(grid->item(r, c)->font()).horizontalAdvance(tableCellText(t, r, c)),
                grid->columnWidth(c));
    }
}

TEST_F(TablesGui, CopyPutsTheTableTextOnTheClipboard) {
    TableWindow* w = open();
    ASSERT_TRUE(w);
    // Copy right after a change takes the new table, not the one shown before it.
    w->measureList()->setCurrentIndex(w->measureRow(0));
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("copy")), Qt::LeftButton);
    ASSERT_TRUE(Pending::waitAll(60000));
    ASSERT_TRUE(w->table());
    EXPECT_EQ(w->table()->choice.measure, 0);
    EXPECT_EQ(p.user.clipboardText, tableText(*w->table()));
    EXPECT_TRUE(p.user.clipboardText.startsWith(QLatin1String("Buildings (thousand) by Principal "
                                                              "Activity and Census Region")));
}

// Copy and Export asked while a table computes: the window's thread goes on at once, and the
// text is written when the table lands, of the latest choices, once.
struct Output {
    const char* name;
    const char* button;
    bool file; // the text goes to a file the user names, not to the clipboard
};
const Output kOutputs[] = {{"Copy", "copy", false}, {"Export", "export", true}};

TEST_F(TablesGui, CopyAndExportDuringARunAreMadeWhenItsTableLands) {
    TableWindow* w = open();
    ASSERT_TRUE(w);
    for (const Output& o : kOutputs) {
        SCOPED_TRACE(o.name);
        const QString path = p.folder.file(QStringLiteral("%1.txt").arg(QLatin1String(o.name)));
        auto written = [&]() -> QString {
            if (!o.file)
                return p.user.clipboardText;
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        p.user.clipboardText.clear();
        p.user.prompts.clear();
        // Every run waits at its start until it is let go, so that the copy is asked while the
        // table is under way (a copy that waited for it would wait until the hold gives up).
        QSemaphore go;
        w->runner()->setBeforeWork([&go](int) { go.tryAcquire(1, 10000); });
        const int before = w->runner()->requests();

        w->measureList()->setCurrentIndex(w->measureRow(0));
        if (o.file)
            p.user.answer(path);
        QTest::mouseClick(w->findChild<QPushButton*>(QLatin1String(o.button)), Qt::LeftButton);
        EXPECT_TRUE(w->runner()->busy());
        EXPECT_TRUE(w->pending());
        EXPECT_TRUE(Pending::any());
        EXPECT_TRUE(written().isEmpty());
        EXPECT_TRUE(p.user.prompts.empty()) << "the save dialog waits for the table";

        // A second change before the table lands: the one written is the latest.
        w->measureList()->setCurrentIndex(w->measureRow(2));
        QApplication::processEvents();
        EXPECT_EQ(w->runner()->requests(), before + 2);
        EXPECT_TRUE(written().isEmpty());
        go.release(2);
        ASSERT_TRUE(Pending::waitAll(60000));
        EXPECT_FALSE(w->pending());
        ASSERT_TRUE(w->table());
        EXPECT_EQ(w->table()->choice.measure, 2);
        EXPECT_EQ(written().toStdString(), tableText(*w->table()).toStdString());
        EXPECT_EQ(p.user.prompts.size(), o.file ? 1u : 0u);

        // Once: a later table writes nothing.
        w->runner()->setBeforeWork({});
        p.user.clipboardText.clear();
        QFile::remove(path);
        w->measureList()->setCurrentIndex(w->measureRow(3));
        w->flush();
        ASSERT_EQ(w->table()->choice.measure, 3);
        EXPECT_TRUE(written().isEmpty());
    }
}

TEST_F(TablesGui, OfABurstOfRequestsOnlyTheLatestArrives) {
    TableRunner runner(p.ctx.databasePath());
    std::vector<TableChoice> arrived;
    QObject::connect(&runner, &TableRunner::ready, &runner,
                     [&](std::shared_ptr<const TwoWayTable> t) { arrived.push_back(t->choice); });
    for (int m = 0; m < 12; ++m)
        runner.request({p.st.boxes, {1, 3, m}, QStringLiteral("burst")});
    EXPECT_TRUE(runner.busy());
    runner.finish();
    QApplication::processEvents();
    EXPECT_FALSE(runner.busy());
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0], (TableChoice{1, 3, 11}));

    // A failure says why and ends the request.
    QString why;
    QObject::connect(&runner, &TableRunner::failed, &runner, [&](const QString& t) { why = t; });
    runner.request({p.st.boxes, {1, 3, 9999}, QString()});
    runner.finish();
    EXPECT_FALSE(runner.busy());
    EXPECT_EQ(why, QStringLiteral("There is no such table."));
    EXPECT_EQ(arrived.size(), 1u);
}

TEST_F(TablesGui, TheLatestTableArrivesWhicheverThreadsTheSystemRefuses) {
    const TwoWayTable want = direct({1, 3, 2});
    const std::thread::id here = std::this_thread::get_id();
    for (int allowed : {0, 1}) {
        SCOPED_TRACE(testing::Message() << allowed << " threads allowed");
        const RefusedThreads refused(allowed);
        TableRunner runner(p.ctx.databasePath());
        std::mutex mutex;
        std::set<std::thread::id> where;
        runner.setBeforeWork([&](int) {
            const std::lock_guard lock(mutex);
            where.insert(std::this_thread::get_id());
        });
        std::vector<std::shared_ptr<const TwoWayTable>> arrived;
        QObject::connect(&runner, &TableRunner::ready, &runner,
                         [&](std::shared_ptr<const TwoWayTable> t) { arrived.push_back(t); });
        for (int m = 0; m < 3; ++m)
            runner.request({p.st.boxes, {1, 3, m}, QStringLiteral("refused")});
        runner.finish();
        EXPECT_FALSE(runner.busy());
        ASSERT_EQ(arrived.size(), 1u);
        expectSameTable(*arrived[0], want);
        const std::lock_guard lock(mutex);
        // With no thread at all the tables were made here; with one, never here.
        EXPECT_EQ(where.count(here), allowed == 0 ? 1u : 0u);
    }
}

// The window takes the size its first table needs, and keeps it as the choices change: a
// smaller table leaves room, a larger one scrolls in it.
TEST_F(TablesGui, TheWindowKeepsItsSizeAsChoicesChange) {
    TableWindow* w = open();
    ASSERT_TRUE(w);
    QApplication::processEvents();
    const int none = w->rowList()->findText(QStringLiteral("(none)"));
    ASSERT_GE(none, 0);
    const QSize first = w->size();
    EXPECT_GE(w->width(), w->grid()->sizeHint().width()) << "the first table fits";
    auto choose = [&](const TableChoice& c, TableShow show = TableShow::Estimates) {
        w->setChoice(c);
        w->setShowing(show);
        w->flush();
        QApplication::processEvents();
        EXPECT_EQ(w->size(), first);
    };
    choose({none, 3, defaultTableMeasure()});
    EXPECT_EQ(w->grid()->rowCount(), 1);
    // Activity by vintage in intervals: wider than the window, it scrolls.
    choose({1, 6, defaultTableMeasure()}, TableShow::Intervals);
    EXPECT_GT(w->grid()->horizontalScrollBar()->maximum(), 0);
    choose(defaultTableChoice());
}

// Every show of the cells against the figures of the table: the estimates, their errors, RSEs
// and intervals, the surveyed buildings, and each cell as a percentage of its row's and of its
// column's total worked out from the estimates; shaded by what they show, and withheld where
// "Withhold unreliable figures" says so, the RSEs and counts that say why kept.
TEST_F(TablesGui, EachShowWritesItsFiguresIntoTheCells) {
    TableWindow* w = open();
    ASSERT_TRUE(w);
    const int floorspace = 2; // a total: its cells add up to their margins
    ASSERT_TRUE(tableMeasures()[floorspace].total());
    w->setChoice({1, 4, floorspace}); // activity by climate zone: some cells of few buildings
    w->flush();
    const TwoWayTable& t = *w->table();
    const int lastRow = int(t.rows.size()) - 1, lastCol = int(t.cols.size()) - 1;
    const auto value = [&](int r, int c) { return tableCellValue(t, r, c); };
    const auto orZero = [](const QString& text) {
        return text.isEmpty() ? QStringLiteral("0") : text;
    };
    const struct Case {
        TableShow show;
        std::function<QString(int, int)> want;
        bool withheld; // some cells of this table show "Q" when withholding
    } cases[] = {
        {TableShow::Estimates, [&](int r, int c) { return format(value(r, c), Fmt::Whole); }, true},
        {TableShow::StandardErrors,
         [&](int r, int c) { return format(tableCellSe(t, r, c), Fmt::One); }, true},
        {TableShow::Rse, [&](int r, int c) { return format(t.at(r, c).figure.rse, Fmt::One); },
         false},
        {TableShow::Intervals,
         [&](int r, int c) -> QString {
             return orZero(format(tableCellLow(t, r, c), Fmt::Whole)) + QStringLiteral(" \u2013 ") +
                    orZero(format(tableCellHigh(t, r, c), Fmt::Whole));
         },
         true},
        {TableShow::Surveyed,
         [&](int r, int c) {
             return QLocale(QLocale::English).toString(qulonglong(t.at(r, c).records));
         },
         false},
        {TableShow::RowPercent,
         [&](int r, int c) { return format(100 * value(r, c) / value(r, lastCol), Fmt::One); },
         true},
        {TableShow::ColumnPercent,
         [&](int r, int c) { return format(100 * value(r, c) / value(lastRow, c), Fmt::One); },
         true},
    };
    QTableWidget* grid = w->grid();
    for (const Case& k : cases) {
        SCOPED_TRACE(tableShowCaptions().at(int(k.show)).toStdString());
        w->withholdBox()->setChecked(false);
        w->showList()->setCurrentIndex(int(k.show));
        ASSERT_EQ(w->showing(), k.show);
        int cells = 0;
        for (int r = 0; r <= lastRow; ++r)
            for (int c = 0; c <= lastCol; ++c) {
                if (t.at(r, c).records == 0)
                    continue;
                const QTableWidgetItem* item = grid->item(r, c);
                EXPECT_EQ(item->text(), k.want(r, c)) << r << " " << c;
                const int flag = tableShownFlag(t, r, c, k.show);
                EXPECT_EQ(item->background().style() == Qt::NoBrush ? 0 : flag, flag);
                if (flag > 0) {
                    EXPECT_EQ(item->background().color(), shadingColour(flag));
                }
                ++cells;
            }
        EXPECT_GT(cells, 10);
        if (k.show == TableShow::Surveyed) {
            for (int r = 0; r <= lastRow; ++r)
                EXPECT_EQ(tableShownFlag(t, r, 0, k.show), 0);
        }
        // Withheld: "Q" where the show's figure is withheld, the rest as before.
        w->withholdBox()->setChecked(true);
        int qs = 0;
        for (int r = 0; r <= lastRow; ++r)
            for (int c = 0; c <= lastCol; ++c) {
                if (t.at(r, c).records == 0)
                    continue;
                const bool held = tableShownWithheld(t, r, c, k.show);
                EXPECT_EQ(grid->item(r, c)->text(), held ? QStringLiteral("Q") : k.want(r, c));
                qs += held ? 1 : 0;
            }
        EXPECT_EQ(qs > 0, k.withheld) << qs;
    }
    // The percentages of a figure that is no total are greyed, and a show of them gives way to
    // the estimates.
    w->setShowing(TableShow::RowPercent);
    w->setChoice({3, 4, defaultTableMeasure()});
    w->flush();
    EXPECT_EQ(w->showing(), TableShow::Estimates);
    auto* shows = qobject_cast<QStandardItemModel*>(w->showList()->model());
    for (int i = 0; i < kTableShows; ++i)
        EXPECT_EQ(shows->item(i)->isEnabled(), i < int(TableShow::RowPercent)) << i;
    w->setShowing(TableShow::ColumnPercent);
    EXPECT_EQ(w->showing(), TableShow::Estimates);
}

// The rows and the columns are never one characteristic: each list greys the other's choice,
// "(none)" aside, and a table of one characteristic by itself is refused.
TEST_F(TablesGui, RowsAndColumnsGreyEachOthersChoice) {
    TableWindow* w = open();
    ASSERT_TRUE(w);
    const auto greyed = [](const QComboBox* list) {
        std::vector<int> out;
        auto* model = qobject_cast<const QStandardItemModel*>(list->model());
        for (int i = 0; i < model->rowCount(); ++i)
            if (!model->item(i)->isEnabled())
                out.push_back(i);
        return out;
    };
    const struct {
        int row, col;
        std::vector<int> rowsGreyed, colsGreyed;
    } cases[] = {
        {1, 3, {3}, {1}}, {0, 3, {3}, {}}, {0, 0, {}, {}}, {6, 0, {}, {6}}, {5, 2, {2}, {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << " by " << c.col);
        w->setChoice({c.row, c.col, defaultTableMeasure()});
        EXPECT_EQ(greyed(w->rowList()), c.rowsGreyed);
        EXPECT_EQ(greyed(w->colList()), c.colsGreyed);
    }
    // A person's choice of the greyed entry is refused.
    w->setChoice(defaultTableChoice());
    w->rowList()->showPopup();
    QAbstractItemView* view = w->rowList()->view();
    view->setCurrentIndex(view->model()->index(3, 0));
    QTest::keyClick(view, Qt::Key_Return);
    w->rowList()->hidePopup();
    EXPECT_EQ(w->rowList()->currentIndex(), 1);
    // Swapping keeps them apart.
    w->swap();
    EXPECT_EQ(greyed(w->rowList()), std::vector<int>{1});
    EXPECT_EQ(greyed(w->colList()), std::vector<int>{3});
    EXPECT_THROW(direct({3, 3, defaultTableMeasure()}), Error);
    EXPECT_NO_THROW(direct({0, 0, defaultTableMeasure()}));
}

// The measure list: each measure once, under the heading of its topic, the headings never
// chosen, the indices of the measures as ever; typing a word finds the measures that hold it.
TEST_F(TablesGui, TheMeasuresStandUnderTheirTopicsAndTypingFindsThem) {
    TableWindow* w = open();
    ASSERT_TRUE(w);
    QComboBox* list = w->measureList();
    auto* model = qobject_cast<QStandardItemModel*>(list->model());
    ASSERT_TRUE(model);
    std::vector<int> seen;
    QString heading;
    int lastTopic = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStandardItem* item = model->item(row);
        if (!item->data(Qt::UserRole).isValid()) {
            EXPECT_EQ(item->flags(), Qt::NoItemFlags) << row;
            heading = item->text();
            continue;
        }
        const int m = item->data(Qt::UserRole).toInt();
        const TableMeasure& measure = tableMeasures()[size_t(m)];
        EXPECT_EQ(item->text(), measure.caption);
        EXPECT_EQ(heading, tableMeasureTopics().at(measure.topic)) << measure.caption.toStdString();
        EXPECT_GE(measure.topic, lastTopic) << "topics in their order";
        lastTopic = measure.topic;
        EXPECT_EQ(w->measureRow(m), row);
        seen.push_back(m);
    }
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen.size(), tableMeasures().size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], int(i));
    // The entries of the Percentiles work keep their places at the end.
    EXPECT_TRUE(tableMeasures().back().caption.startsWith(QLatin1String("Median: ")));
    EXPECT_EQ(w->choice().measure, defaultTableMeasure());

    // The list open, for a person to look at.
    w->show();
    list->showPopup();
    QApplication::processEvents();
    EXPECT_TRUE(
        list->view()->window()->grab().save(buildDir() + QStringLiteral("/table_measures.png")));
    list->hidePopup();

    // Typing "per worker" offers exactly the measures whose caption holds it.
    w->activateWindow();
    list->lineEdit()->setFocus();
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), QStringLiteral("PER WORKER"));
    QCompleter* completer = list->completer();
    ASSERT_TRUE(completer);
    QAbstractItemModel* found = completer->completionModel();
    int want = 0;
    for (const TableMeasure& m : tableMeasures())
        want += m.caption.contains(QLatin1String("per worker"), Qt::CaseInsensitive) ? 1 : 0;
    ASSERT_GT(want, 10);
    ASSERT_EQ(found->rowCount(), want);
    for (int i = 0; i < found->rowCount(); ++i)
        EXPECT_TRUE(found->index(i, 0).data().toString().contains(QLatin1String("per worker")));
    // Choosing one of them chooses its measure.
    const QString third = found->index(2, 0).data().toString();
    emit completer->activated(found->index(2, 0));
    EXPECT_EQ(tableMeasures()[size_t(w->choice().measure)].caption, third);
    w->flush();
    EXPECT_EQ(tableTitle(*w->table()).left(third.size()), third);
    // Text that names no measure gives way to the measure chosen.
    list->lineEdit()->setText(QStringLiteral("no such measure"));
    emit list->lineEdit()->editingFinished();
    EXPECT_EQ(list->lineEdit()->text(), third);
}

// "Chart": the table as grouped bars, a group per row, a bar per column, each with its interval
// as a whisker at the middle of its bar; withheld figures have no bar; the chart follows the
// table, goes when the table window goes, and saves as an image at twice its size.
TEST_F(TablesGui, TheChartDrawsTheTableWithItsIntervals) {
    TableWindow* w = open();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->chartWindow());
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("chart")), Qt::LeftButton);
    TableChartWindow* chart = w->chartWindow();
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->objectName(), QStringLiteral("tablechart"));
    EXPECT_TRUE(win.openWindows().contains(chart));
    QApplication::processEvents();

    const TwoWayTable& t = *w->table();
    const TableChart& c = chart->chart();
    EXPECT_EQ(c.title, tableTitle(t));
    EXPECT_EQ(c.unit, QStringLiteral("Thousand Btu per sq ft"));
    EXPECT_EQ(c.groups, t.rows.mid(0, t.rows.size() - 1)); // the margins left out
    EXPECT_EQ(c.series, t.cols.mid(0, t.cols.size() - 1));
    auto* bars = qobject_cast<QHorizontalBarSeries*>(chart->view()->chart()->series().value(0));
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->count(), c.series.size());
    QChart* plot = chart->view()->chart();
    const QGraphicsPathItem* whiskers = nullptr;
    for (QGraphicsItem* item : plot->childItems())
        if (auto* p = qgraphicsitem_cast<QGraphicsPathItem*>(item))
            whiskers = p;
    ASSERT_TRUE(whiskers);
    const QPainterPath path = whiskers->path();
    int drawn = 0;
    for (int s = 0; s < c.series.size(); ++s) {
        EXPECT_EQ(bars->barSets().at(s)->label(), c.series.at(s));
        for (int g = 0; g < c.groups.size(); ++g) {
            EXPECT_EQ(c.values[size_t(s)][size_t(g)], tableCellValue(t, g, s));
            EXPECT_EQ(c.low[size_t(s)][size_t(g)], tableCellLow(t, g, s));
            EXPECT_EQ(c.high[size_t(s)][size_t(g)], tableCellHigh(t, g, s));
            // The bars stand bottom up: the table's first row on top.
            const int bottomUp = int(c.groups.size()) - 1 - g;
            EXPECT_NEAR(bars->barSets().at(s)->at(bottomUp),
                        std::isnan(c.values[size_t(s)][size_t(g)]) ? 0
                                                                   : c.values[size_t(s)][size_t(g)],
                        1e-9);
            if (std::isnan(c.low[size_t(s)][size_t(g)]))
                continue;
            // The whisker's ends lie on the path, at the middle of the bar's thickness.
            const double y = chart->barCentre(s, g);
            const QPointF low = plot->mapToPosition({c.low[size_t(s)][size_t(g)], y}, bars);
            const QPointF high = plot->mapToPosition({c.high[size_t(s)][size_t(g)], y}, bars);
            EXPECT_TRUE(path.controlPointRect().adjusted(-1, -1, 1, 1).contains(low));
            EXPECT_TRUE(path.controlPointRect().adjusted(-1, -1, 1, 1).contains(high));
            ++drawn;
        }
    }
    EXPECT_GT(drawn, 20);
    // A bar's middle lies within its group's band, the bars of a group in the columns' order.
    for (int g = 0; g < c.groups.size(); ++g) {
        const int bottomUp = int(c.groups.size()) - 1 - g;
        for (int s = 0; s + 1 < c.series.size(); ++s) {
            EXPECT_GT(chart->barCentre(s + 1, g), chart->barCentre(s, g));
            EXPECT_GT(chart->barCentre(s, g), bottomUp - 0.5);
            EXPECT_LT(chart->barCentre(s + 1, g), bottomUp + 0.5);
        }
    }

    // Withheld figures have no bar and no whisker.
    w->withholdBox()->setChecked(true);
    int held = 0;
    for (int s = 0; s < c.series.size(); ++s)
        for (int g = 0; g < c.groups.size(); ++g)
            if (tableCellWithheld(t, g, s)) {
                EXPECT_TRUE(std::isnan(chart->chart().values[size_t(s)][size_t(g)]));
                EXPECT_TRUE(std::isnan(chart->chart().low[size_t(s)][size_t(g)]));
                ++held;
            }
    EXPECT_GT(held, 0);
    w->withholdBox()->setChecked(false);

    // One way: a bar a group, and no key for it.
    w->setChoice({1, 0, 2});
    w->flush();
    EXPECT_EQ(chart->chart().series, QStringList{marginCaption()});
    EXPECT_FALSE(chart->view()->chart()->legend()->isVisible());
    EXPECT_EQ(chart->chart().unit, QStringLiteral("Million sq ft"));

    // Saved as the other charts are: at twice its size, with the set under it.
    p.user.answer(QStringLiteral("table-chart.png"));
    QTest::mouseClick(chart->findChild<QPushButton*>(QStringLiteral("save")), Qt::LeftButton);
    const QImage image(p.folder.file(QStringLiteral("table-chart.png")));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), chart->view()->width() * 2);
    EXPECT_GT(image.height(), chart->view()->height() * 2);

    w->close();
    QApplication::processEvents();
    EXPECT_FALSE(chart->isVisible());
}

} // namespace
