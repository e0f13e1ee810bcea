// The compare window: ticking sets, the limit, the reference and its differences, the shading,
// copying and exporting, following the sets list, opening from the main window with the set on
// screen and the base, and how it looks with three sets side by side.
#include "sets/compare_window.h"

#include "app/main_window.h"
#include "app/startup.h"
#include "core/facts.h"
#include "core/look_view.h"
#include "graphs/chart_view.h"
#include "graphs/graphs_view.h"
#include "results/shading.h"
#include "results/topics.h"
#include "sets/compare_fixture.h"
#include "sets/setslist.h"
#include "support/gui_fixture.h"
#include "support/sql_estimator.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace kesta;
using namespace kesta::test;

namespace {

struct CompareGui : GuiTest {
    Program p{QString()};
    QString db() const { return p.folder.file(QStringLiteral("kesta.mdb")); }

    // Adds eight sets to the common rows so that there are more names than the window accepts
    // ticks. Their figures vary with i: Set 03 has 300 buildings, 120 of siteElec and 100 of ng.
    // The number is padded to two digits, which keeps the names in the same order as text and as
    // numbers.
    void SetUp() override {
        auto rows = compareRows();
        for (int i = 1; i <= 8; ++i) {
            StoredValues v = officeSet();
            v[QStringLiteral("nblds")] = 100.0 * i;
            v[QStringLiteral("siteElec")] = 40.0 * i;
            v[QStringLiteral("ng")] = 300.0 / i;
            v[QStringLiteral("st")] = 0;
            rows.append({QStringLiteral("Set %1").arg(i, 2, 10, QLatin1Char('0')), v});
        }
        writeSetsDatabase(db(), rows); // 15 names
    }

    /// The line of the table showing the figure `heading` (whole, as the sheet names it); -1
    /// when it shows none.
    static int gridRow(const QTableWidget* grid, const QString& heading) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->verticalHeaderItem(r) && grid->verticalHeaderItem(r)->toolTip() == heading)
                return r;
        return -1;
    }

    // Reads the texts in row order, so comparing the result with a list of names checks their
    // order as well as their presence.
    static QStringList entries(const QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
};

TEST_F(CompareGui, TickedSetsFillTheTableAndTheChart) {
    CompareWindow w(p.ctx, nullptr);
    EXPECT_EQ(w.objectName(), QStringLiteral("compare"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Compare Sets"));
    EXPECT_EQ(entries(w.setsList()), compareSetNames(p.ctx));
    EXPECT_TRUE(w.tickedSets().isEmpty());

    // A tick by the user, then the scripted way.
    QListWidgetItem* offices =
        w.setsList()->findItems(QStringLiteral("Offices"), Qt::MatchExactly)[0];
    offices->setCheckState(Qt::Checked);
    EXPECT_EQ(w.tickedSets(), QStringList{QStringLiteral("Offices")});
    w.setTicked({QStringLiteral("Untitled"), QStringLiteral("No Workers"), QStringLiteral("Gone")});
    const QStringList ticked = {QStringLiteral("No Workers"), QStringLiteral("Untitled")};
    EXPECT_EQ(w.tickedSets(), ticked); // list order; an unknown name ticks nothing

    // The first ticked set is the reference; the other has its differences beside it.
    const CompareSheet expected = compareSheet(compareTable(p.ctx, ticked), QString());
    EXPECT_EQ(w.reference(), QStringLiteral("No Workers"));
    EXPECT_EQ(w.tableRows(), expected.rows);
    QTableWidget* grid = w.tableView();
    ASSERT_EQ(grid->columnCount(), 4);
    // All figures: every row under a heading line for each of the topics.
    w.setTopic(0);
    ASSERT_EQ(grid->rowCount(), expected.rows.size() + kTopics);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Untitled"));
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("Difference"));
    EXPECT_EQ(grid->horizontalHeaderItem(2)->toolTip(),
              QStringLiteral("Difference from No Workers"));
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), QStringLiteral("% Difference"));
    EXPECT_EQ(grid->verticalHeaderItem(0)->text(), QStringLiteral("Building data"));
    const int workers = gridRow(grid, expected.rows.at(2).at(0));
    ASSERT_EQ(workers, 3);
    EXPECT_EQ(grid->verticalHeaderItem(workers)->text(), expected.rows.at(2).at(0));
    EXPECT_EQ(grid->item(workers, 0)->text(), QString()); // no workers
    EXPECT_EQ(grid->item(workers, 1)->text(), QStringLiteral("30,000"));

    w.measureList()->setCurrentIndex(1); // consumption per square foot
    QChart* chart = w.chartView()->chart();
    ASSERT_EQ(chart->series().size(), 1);
    auto* bars = qobject_cast<QBarSeries*>(chart->series().at(0));
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->count(), 2);
    EXPECT_EQ(bars->barSets().at(1)->label(), QStringLiteral("Untitled"));
    EXPECT_EQ(bars->barSets().at(1)->at(0), 25.0);
    EXPECT_EQ(chart->title(), QStringLiteral("Consumption (thousand Btu per sq ft) by Fuel"));
    auto* axis = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->categories(), compareFuels());
}

TEST_F(CompareGui, AThirteenthTickIsRefusedWithANote) {
    CompareWindow w(p.ctx, nullptr);
    const QStringList names = compareSetNames(p.ctx);
    ASSERT_EQ(names.size(), 16); // "apple" twice: each row is a set of its own
    w.setTicked(names.mid(0, 12));
    EXPECT_EQ(w.tickedSets().size(), 12);
    EXPECT_EQ(w.note(), QString());

    w.show();
    QApplication::processEvents();
    QListWidgetItem* thirteenth = w.setsList()->item(12);
    thirteenth->setCheckState(Qt::Checked);
    EXPECT_EQ(thirteenth->checkState(), Qt::Unchecked);
    EXPECT_EQ(w.tickedSets(), names.mid(0, 12));
    EXPECT_EQ(w.note(), QStringLiteral("At most 12 sets can be compared side by side."));
    EXPECT_EQ(w.table().sets.size(), 12);
    EXPECT_EQ(w.tableView()->columnCount(), 12 + 11 * 2); // and the differences of eleven

    // Unticking one makes room again and clears the note.
    w.setsList()->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(w.note(), QString());
    thirteenth->setCheckState(Qt::Checked);
    EXPECT_EQ(w.tickedSets().size(), 12);
    EXPECT_TRUE(w.tickedSets().contains(names.at(12)));

    // Asked for all sixteen, the first twelve are ticked and the rest refused.
    w.setTicked(names);
    EXPECT_EQ(w.tickedSets(), names.mid(0, 12));
    EXPECT_FALSE(w.note().isEmpty());
}

TEST_F(CompareGui, CopyPutsTheTableOnTheClipboard) {
    CompareWindow w(p.ctx, nullptr);
    w.setTicked({QStringLiteral("Offices"), QStringLiteral("Bob's \"Best\"")});
    const QString text = compareCopyText(w.shownSheet());
    ASSERT_TRUE(text.startsWith(
        QStringLiteral("\tBob's \"Best\"\tOffices\tDifference from Bob's \"Best\"\t% Difference "
                       "from Bob's \"Best\"\tSE of Difference\tSignificant\r\n")));

    QTest::mouseClick(w.copyButton(), Qt::LeftButton);
    EXPECT_EQ(p.user.clipboardText, text);

    p.user.clipboardText.clear();
    w.show();
    QApplication::processEvents();
    for (QWidget* focus :
         {static_cast<QWidget*>(w.tableView()), static_cast<QWidget*>(w.setsList())}) {
        p.user.clipboardText.clear();
        w.activateWindow();
        focus->setFocus();
        QApplication::processEvents();
        QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(p.user.clipboardText, text) << focus->objectName().toStdString();
    }
}

TEST_F(CompareGui, FollowsRenamesAndDeletionsOfTheSetsList) {
    CompareWindow w(p.ctx, nullptr);
    w.setTicked({QStringLiteral("Offices"), QStringLiteral("apple"), QStringLiteral("Set 03")});

    // The sets list routines change the table, then reload the main window's list.
    changeSets(db(), QStringLiteral("update sets set setname = ? where setname = ? collate binary"),
               {QStringLiteral("Big Offices"), QStringLiteral("Offices")});
    changeSets(db(), QStringLiteral("delete from sets where setname = ? collate binary"),
               {QStringLiteral("apple")});
    changeSets(db(), QStringLiteral("update sets set nblds = 2 where setname = ? collate binary"),
               {QStringLiteral("Set 03")});
    // The window notices nothing of the three statements themselves. It is this change of the main
    // window's list that makes it read the names and figures again.
    p.st.setListEntries(compareSetNames(p.ctx));

    const QStringList names = entries(w.setsList());
    EXPECT_TRUE(names.contains(QStringLiteral("Big Offices")));
    EXPECT_FALSE(names.contains(QStringLiteral("Offices")));
    EXPECT_FALSE(names.contains(QStringLiteral("apple")));
    // Ticks are kept by name. The renamed record still exists but counts as a new set, so it comes
    // back unticked, just as the deleted one drops out.
    EXPECT_EQ(w.tickedSets(), QStringList{QStringLiteral("Set 03")});
    // With one set left there is nothing to compare, so a row is its caption and one value,
    // without differences.
    ASSERT_EQ(w.tableRows().at(0).size(), 2);
    // The fixture stored 300 for this set, so 2.0 can only come from the database as changed
    // above.
    EXPECT_EQ(w.tableRows().at(0).at(1), QStringLiteral("2.0")); // read again
}

// Rows of one name are sets of their own: each is listed and read by its row, and the set on
// screen is the row of its entry in the sets list.
TEST_F(CompareGui, RowsOfOneNameAreReadByTheirRow) {
    changeSets(db(),
               QStringLiteral("update sets set nblds = 3 where rowid = (select max(rowid) from "
                              "sets where setname = 'apple')"),
               {});
    std::vector<ListedSet> sets = compareSetList(p.ctx);
    QStringList names;
    QList<qint64> rows;
    for (const ListedSet& s : sets) {
        names << s.name;
        rows << s.row;
    }
    p.st.setListEntries(names, rows);
    CompareWindow w(p.ctx, nullptr);
    ASSERT_EQ(entries(w.setsList()).count(QStringLiteral("apple")), 2);

    // By name alone, both rows.
    w.setTicked({QStringLiteral("apple")});
    EXPECT_EQ(w.tickedSets(), (QStringList{QStringLiteral("apple"), QStringLiteral("apple")}));
    EXPECT_EQ(w.table().rows.at(0).mid(1),
              (QStringList{QStringLiteral("705.3"), QStringLiteral("3.0")}));

    // The second row on screen: the window opens with it alone (no base is set here).
    p.st.setListSelected(int(names.lastIndexOf(QStringLiteral("apple"))));
    w.start();
    EXPECT_EQ(w.tickedSets(), QStringList{QStringLiteral("apple")});
    EXPECT_EQ(w.table().rows.at(0).mid(1), QStringList{QStringLiteral("3.0")});
    // A reload of the sets list keeps the tick on that row.
    p.st.setListEntries(names, rows);
    EXPECT_EQ(w.table().rows.at(0).mid(1), QStringList{QStringLiteral("3.0")});
}

// The "Show:" list: all figures under a heading line for each topic, or one topic's figures,
// opening on the consumption per square foot; the chart's Measure list and the topic follow each
// other; Copy writes what is shown, and the driver's rows stay the whole table.
TEST_F(CompareGui, TheShowListFiltersTheTableByTopicAndTheMeasureFollows) {
    CompareWindow w(p.ctx, nullptr);
    w.setTicked({QStringLiteral("Offices"), QStringLiteral("No Workers")});
    EXPECT_EQ(w.topic(), defaultCompareTopic());
    EXPECT_EQ(w.topicList()->currentText(), QStringLiteral("Consumption (thousand Btu per sq ft)"));
    EXPECT_EQ(w.measureList()->currentText(), w.topicList()->currentText());
    EXPECT_EQ(w.topicList()->objectName(), QStringLiteral("comparetopic"));
    const CompareSheet all = w.sheet();
    ASSERT_EQ(all.topics.size(), size_t(all.rows.size()));
    const QStringList topics = compareTopics();
    ASSERT_EQ(topics.size(), kTopics + 1);
    EXPECT_EQ(topics.at(0), QStringLiteral("All figures"));
    QTableWidget* grid = w.tableView();
    for (int t = 0; t < topics.size(); ++t) {
        SCOPED_TRACE(topics.at(t).toStdString());
        const int measureBefore = w.measureList()->currentIndex();
        w.setTopic(t);
        int rows = 0;
        for (int topic : all.topics)
            rows += t == 0 || topic == t ? 1 : 0;
        ASSERT_GT(rows, 0);
        EXPECT_EQ(grid->rowCount(), rows + (t == 0 ? kTopics : 0));
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QString heading = grid->verticalHeaderItem(r)->toolTip();
            if (heading.isEmpty()) { // a topic's heading line, of all figures only
                EXPECT_EQ(t, 0);
                EXPECT_TRUE(topics.contains(grid->verticalHeaderItem(r)->text()));
                continue;
            }
            const int at =
                int(std::find_if(all.rows.begin(), all.rows.end(),
                                 [&](const QStringList& row) { return row.at(0) == heading; }) -
                    all.rows.begin());
            ASSERT_LT(at, all.rows.size()) << heading.toStdString();
            EXPECT_TRUE(t == 0 || all.topics[size_t(at)] == t) << heading.toStdString();
            EXPECT_EQ(grid->verticalHeaderItem(r)->text(), all.inTopic.at(at));
            EXPECT_EQ(grid->item(r, 1)->text(), all.rows.at(at).at(2));
        }
        // Copy: a heading line and a line per figure shown.
        w.copy();
        EXPECT_EQ(p.user.clipboardText, compareCopyText(compareTopicSheet(all, t)));
        EXPECT_EQ(p.user.clipboardText.count(QStringLiteral("\r\n")), rows + 1);
        EXPECT_EQ(w.tableRows(), all.rows);
        // The chart shows the topic's measure where it has one, else what it showed.
        const int m = compareTopicMeasure(t);
        EXPECT_EQ(w.measureList()->currentIndex(), m >= 0 ? m : measureBefore);
    }
    // The Measure list chooses the topic, unless all figures are shown.
    for (int m = 0; m < w.measureList()->count(); ++m) {
        w.setTopic(compareTopics().indexOf(QStringLiteral("Lighting")));
        w.measureList()->setCurrentIndex(m);
        EXPECT_EQ(w.topic(), compareMeasureTopic(m)) << m;
        EXPECT_EQ(w.topicList()->currentText(), w.measureList()->currentText()) << m;
    }
    w.setTopic(0);
    w.measureList()->setCurrentIndex(0);
    EXPECT_EQ(w.topic(), 0);
}

// Up to the screen, the window takes the width its table needs: its figures do not scroll
// sideways unless the screen is too narrow for them.
TEST_F(CompareGui, TheWindowTakesTheWidthOfItsTableWithinTheScreen) {
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    for (int sets : {1, 3, 12}) {
        SCOPED_TRACE(testing::Message() << sets << " sets");
        CompareWindow w(p.ctx, nullptr);
        QStringList names{QStringLiteral("Offices")};
        for (int i = 1; names.size() < sets; ++i)
            names << QStringLiteral("Set %1").arg(i, 2, 10, QLatin1Char('0'));
        if (sets == 12)
            names << QStringLiteral("apple") << QStringLiteral("No Workers")
                  << QStringLiteral("Untitled");
        w.setTicked(names.mid(0, sets));
        w.show();
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_LE(w.frameGeometry().width(), avail.width());
        EXPECT_LE(w.frameGeometry().height(), avail.height());
        const bool room = w.width() < int(avail.width() * 0.96) - 2;
        if (room) {
            EXPECT_EQ(w.tableView()->horizontalScrollBar()->maximum(), 0);
        }
        if (sets == 1) {
            EXPECT_TRUE(room);
            // A topic's few figures need no vertical scrolling either.
            EXPECT_EQ(w.tableView()->verticalScrollBar()->maximum(), 0);
        }
        if (sets == 12) {
            EXPECT_FALSE(room) << "twelve sets and their differences are wider than the desk";
        }
    }
}

TEST_F(CompareGui, ThreeSetsSideBySideFitAndAreReadable) {
    auto* main = new QWidget;
    main->setFont([] {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPointSizeF(8.25);
        f.setBold(true);
        return f;
    }());
    auto* w = new CompareWindow(p.ctx, main);
    w->setTicked({QStringLiteral("Offices"), QStringLiteral("Set 03"), QStringLiteral("Set 07")});
    w->measureList()->setCurrentIndex(1);
    w->show();
    QApplication::processEvents();

    // Every value column is wide enough for its heading and its widest text.
    QTableWidget* grid = w->tableView();
    // The cells and the two headers may use different fonts, so each text is measured in the font
    // of the part that shows it. Bold headings measured in the cells' font would come out too
    // narrow.
    const QFontMetrics fm(grid->font());
    for (int c = 0; c < grid->columnCount(); ++c) {
        int widest = QFontMetrics(grid->horizontalHeader()->font())
                         .horizontalAdvance(grid->horizontalHeaderItem(c)->text());
        // Every cell is dereferenced here, so the table must hold an item even where a value is
        // blank.
        for (int r = 0; r < grid->rowCount(); ++r)
            widest = std::max(widest, fm.horizontalAdvance(grid->item(r, c)->text()));
        EXPECT_GE(grid->columnWidth(c), widest) << c;
    }
    for (int r = 0; r < grid->rowCount(); ++r)
        EXPECT_GE(grid->verticalHeader()->width(),
                  QFontMetrics(grid->verticalHeader()->font())
                      .horizontalAdvance(grid->verticalHeaderItem(r)->text()))
            << r;
    // The picture is there for a person to look at; the test checks only that it could be written.
    const QString path = buildDir() + QStringLiteral("/compare_window.png");
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
    // The compare window is a child of this widget and is deleted with it.
    delete main;
}

// The value columns share the table's width: no empty band right of the last one, and none
// narrower than its contents; too many to fit, they keep their widths and the table scrolls.
// The headings stand in the bold cut of the figures' face.
TEST_F(CompareGui, TheColumnsShareTheTablesWidth) {
    struct Case {
        int sets, width;
    };
    // From one column in a wide window, where the column has to stretch, to nine sets with 25
    // columns, where fitting them all is hardest.
    const Case cases[] = {{1, 900}, {1, 1500}, {2, 1060}, {3, 1060}, {3, 1500}, {9, 1060}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sets << " sets at " << c.width);
        CompareWindow w(p.ctx, nullptr);
        QStringList names{QStringLiteral("Offices")};
        // Offices counts as the first name, so nine sets take Set 01 to Set 08, all that the
        // fixture adds.
        for (int i = 1; names.size() < c.sets; ++i)
            names << QStringLiteral("Set %1").arg(i, 2, 10, QLatin1Char('0'));
        w.setTicked(names);
        w.resize(c.width, 720);
        w.show();
        QApplication::processEvents();
        QTableWidget* grid = w.tableView();
        // One column for each set and two more for each set but the reference: n + 2(n - 1), or 7
        // for three sets.
        ASSERT_EQ(grid->columnCount(), 3 * c.sets - 2);
        const QFontMetrics fm(grid->font());
        int total = 0;
        for (int col = 0; col < grid->columnCount(); ++col) {
            int widest = QFontMetrics(grid->horizontalHeader()->font())
                             .horizontalAdvance(grid->horizontalHeaderItem(col)->text());
            for (int r = 0; r < grid->rowCount(); ++r)
                widest = std::max(widest, fm.horizontalAdvance(grid->item(r, col)->text()));
            EXPECT_GE(grid->columnWidth(col), widest) << col;
            total += grid->columnWidth(col);
        }
        // A scroll range of zero means that all columns fit. Their widths must then add up to the
        // viewport exactly, so pixels lost in dividing the width would show up here. With a range
        // above zero the columns must really be wider than the viewport.
        if (grid->horizontalScrollBar()->maximum() == 0)
            EXPECT_EQ(total, grid->viewport()->width());
        else
            EXPECT_GT(total, grid->viewport()->width());
        for (const QHeaderView* h : {grid->horizontalHeader(), grid->verticalHeader()}) {
            // QFontInfo reports the face actually in use after substitution, so the comparison
            // holds even where the requested family is not installed.
            EXPECT_EQ(QFontInfo(h->font()).family(), QFontInfo(gridFont()).family());
            EXPECT_TRUE(h->font().bold());
        }
    }
}

TEST_F(CompareGui, TheMainWindowsCommandsOpenTheWindowAndSaveTheChartOnScreen) {
    MainWindow win(p.ctx);
    win.show();
    QApplication::processEvents();

    QAction* compare = menuCommand(win, "Com&pare Sets...");
    ASSERT_TRUE(compare);
    EXPECT_FALSE(win.window(QStringLiteral("compare")));
    compare->trigger();
    QWidget* w = win.window(QStringLiteral("compare"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w, win.compareWindow());
    compare->trigger(); // the same window again
    EXPECT_EQ(win.window(QStringLiteral("compare")), w);
    w->close();
    EXPECT_FALSE(win.openWindows().contains(w));

    for (ChartId id : {ChartId::Graph1, ChartId::Graph2, ChartId::timegraph})
        p.st.chart(id).setVisible(id == ChartId::Graph2);
    QApplication::processEvents();
    QWidget* graph2 = win.graphs()->chart(ChartId::Graph2);
    EXPECT_EQ(win.visibleChart(), graph2);
    QAction* save = menuCommand(win, "Save Chart &Image...");
    ASSERT_TRUE(save);
    p.user.answer(p.folder.file(QStringLiteral("chart.png")));
    save->trigger();
    ASSERT_EQ(p.user.prompts.size(), 1u);
    EXPECT_EQ(QImage(p.folder.file(QStringLiteral("chart.png"))).size(), graph2->size() * 2);
}

TEST_F(CompareGui, TheReferenceIsChosenAmongTheTickedSets) {
    CompareWindow w(p.ctx, nullptr);
    w.show();
    QApplication::processEvents();
    w.setTicked(
        {QStringLiteral("Offices"), QStringLiteral("No Workers"), QStringLiteral("Untitled")});
    QComboBox* ref = w.referenceList();
    const auto items = [&] {
        QStringList out;
        for (int i = 0; i < ref->count(); ++i)
            out << ref->itemText(i);
        return out;
    };
    EXPECT_EQ(items(), w.tickedSets());
    EXPECT_EQ(w.reference(), QStringLiteral("No Workers"));
    EXPECT_EQ(ref->currentText(), QStringLiteral("No Workers"));
    EXPECT_TRUE(ref->isEnabled());

    // The user picks the next entry of the drop-down.
    ref->setFocus();
    QTest::keyClick(ref, Qt::Key_Down);
    EXPECT_EQ(w.reference(), QStringLiteral("Offices"));
    const CompareSheet want =
        compareSheet(compareTable(p.ctx, w.tickedSets()), QStringLiteral("Offices"));
    EXPECT_EQ(w.tableRows(), want.rows);
    EXPECT_EQ(w.sheet().headings, want.headings);
    QTableWidget* grid = w.tableView();
    ASSERT_EQ(grid->columnCount(), 7);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("No Workers"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Difference"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->toolTip(), QStringLiteral("Difference from Offices"));
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), QStringLiteral("Offices"));
    w.setTopic(compareTopics().indexOf(QStringLiteral("Building data")));
    EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("-30,000")); // no workers
    // Copy takes the differences as shown.
    w.copy();
    EXPECT_EQ(p.user.clipboardText, compareCopyText(compareTopicSheet(want, w.topic())));

    // The choice stays while its set is ticked, whatever else is ticked.
    w.setsList()->findItems(QStringLiteral("apple"), Qt::MatchExactly)[0]->setCheckState(
        Qt::Checked);
    EXPECT_EQ(w.reference(), QStringLiteral("Offices"));
    EXPECT_EQ(w.tickedSets().first(), QStringLiteral("apple"));
    w.setReference(QStringLiteral("Set 01")); // not ticked: nothing changes
    EXPECT_EQ(w.reference(), QStringLiteral("Offices"));
    // Unticked, the first ticked set takes over.
    w.setsList()->findItems(QStringLiteral("Offices"), Qt::MatchExactly)[0]->setCheckState(
        Qt::Unchecked);
    EXPECT_EQ(w.reference(), QStringLiteral("apple"));
    EXPECT_EQ(ref->currentText(), QStringLiteral("apple"));
    w.setTicked({QStringLiteral("Untitled")});
    EXPECT_EQ(w.reference(), QStringLiteral("Untitled"));
    EXPECT_FALSE(ref->isEnabled());
    EXPECT_EQ(grid->columnCount(), 1);
}

TEST_F(CompareGui, ExportWritesWhatCopyCopies) {
    CompareWindow w(p.ctx, nullptr);
    w.setTicked({QStringLiteral("Offices"), QStringLiteral("No Workers")});
    w.setTopic(0);
    EXPECT_EQ(w.exportButton()->text(), QStringLiteral("Export..."));
    EXPECT_EQ(w.exportButton()->objectName(), QStringLiteral("export"));
    EXPECT_EQ(w.copyButton()->objectName(), QStringLiteral("copy"));
    QTest::mouseClick(w.copyButton(), Qt::LeftButton);
    p.user.answer(QStringLiteral("compare.txt"));
    QTest::mouseClick(w.exportButton(), Qt::LeftButton);
    QFile f(p.folder.file(QStringLiteral("compare.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), p.user.clipboardText.toUtf8());
    EXPECT_TRUE(p.user.clipboardText.startsWith(QStringLiteral(
        "\tNo Workers\tOffices\tDifference from No Workers\t% Difference from No "
        "Workers\tSE of Difference\tSignificant\r\nNo.Buildings ('000):\t705.3\t705.3\t"
        ".0\t.0\t\t\r\n")));
    p.user.answer(p.folder.file(QStringLiteral("compare.xlsx")));
    QTest::mouseClick(w.exportButton(), Qt::LeftButton);
    QFile book(p.folder.file(QStringLiteral("compare.xlsx")));
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    EXPECT_EQ(book.read(4), QByteArray("PK\x03\x04", 4));
}

/// Facts known in advance: counts by box and one reliability for every set, recording the box
/// states it is asked about.
class KnownFacts final : public SurveyFacts {
public:
    // Keyed by the group's number and the box's index. A box without an entry has an unknown
    // count, which boxCount() reports as no value and not as zero.
    std::map<std::pair<int, int>, int> counts;
    // Null stands for a reliability that is not known yet.
    std::shared_ptr<const Reliability> known;
    // Mutable because reliability() is const but still has to record its questions.
    mutable std::vector<Criteria> asked;
    std::optional<int> boxCount(G g, int index) const override {
        const auto it = counts.find({gi(g), index});
        return it == counts.end() ? std::nullopt : std::optional(it->second);
    }
    std::shared_ptr<const Reliability> reliability(const Criteria& boxes) const override {
        asked.push_back(boxes);
        return known;
    }
};

// Builds figures of which just two carry a set flag: the building count with 1 and one grid cell
// with 2. Two different levels let the test tell the shades apart.
Reliability someFlags() {
    Reliability r;
    Figure nb;
    nb.id = QStringLiteral("nbuildings");
    nb.label = QStringLiteral("thousand buildings");
    nb.flag = 1;
    nb.rse = 30;
    r.panel.push_back(nb);
    // Sizes of the three grids without their heading row and column, so indices start at 0 at the
    // first figure.
    const int rows[3] = {7, 7, 5}, cols[3] = {4, 4, 3};
    for (int g = 0; g < 3; ++g) {
        r.grids[g].assign(rows[g], std::vector<Figure>(cols[g]));
        for (auto& row : r.grids[g])
            for (Figure& f : row)
                f.id = QStringLiteral("x");
    }
    r.grids[0][1][0].flag = 2; // site electricity, total
    r.grids[0][1][0].rse = 60;
    return r;
}

TEST_F(CompareGui, FiguresWithLargeSamplingErrorsAreShadedAsInTheGrids) {
    changeSets(db(), QStringLiteral("update sets set pbas = '7', regs = '3' where setname = ?"),
               {QStringLiteral("Offices")});
    CompareWindow w(p.ctx, nullptr);
    KnownFacts facts;
    w.setFacts(&facts);
    w.setTicked({QStringLiteral("Offices"), QStringLiteral("Untitled")});
    QTableWidget* grid = w.tableView();
    const auto shade = [&](int row, int col) {
        return grid->item(row, col)->background().style() == Qt::NoBrush
                   ? QColor()
                   : grid->item(row, col)->background().color();
    };
    // Not known yet: nothing shaded, and no key to the shading.
    EXPECT_TRUE(w.legend()->isHidden());
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->item(r, c)) {
                ASSERT_FALSE(shade(r, c).isValid()) << r << " " << c;
            }
    // Each set was asked about by its own stored criteria.
    ASSERT_GE(facts.asked.size(), 2u);
    const Criteria& offices = facts.asked.at(facts.asked.size() - 2);
    EXPECT_TRUE(offices.ticked(G::PBA, 7));
    EXPECT_TRUE(offices.ticked(G::theRegion, 3));
    EXPECT_FALSE(offices.ticked(G::PBA, 0));
    EXPECT_TRUE(facts.asked.back().ticked(G::PBA, 0));

    facts.known = std::make_shared<const Reliability>(someFlags());
    emit facts.changed();
    EXPECT_FALSE(w.legend()->isHidden());
    w.setTopic(0);
    const int site = gridRow(grid, QStringLiteral("Consumption: Site Electricity (trillion Btu)"));
    const int buildings = gridRow(grid, QStringLiteral("No.Buildings ('000):"));
    const int surveyed = gridRow(grid, QStringLiteral("No. Bldings Surveyed:"));
    ASSERT_EQ(grid->verticalHeaderItem(site)->text(), QStringLiteral("Site Electricity"));
    for (int c : {0, 1}) { // both sets' figures; not the differences in columns 2 and 3
        EXPECT_EQ(shade(buildings, c), shadingColour(1)) << c;
        EXPECT_EQ(shade(site, c), shadingColour(2)) << c;
        EXPECT_FALSE(shade(surveyed, c).isValid()) << c; // the surveyed count is no estimate
        // The figure shown is the estimate the facts give, and its tip says so.
        EXPECT_EQ(grid->item(site, c)->toolTip(),
                  figureTip(someFlags().grids[0][1][0], true) +
                      QStringLiteral("\nShown: the estimate from the survey's records, at full "
                                     "precision"));
    }
    for (int c : {2, 3}) {
        EXPECT_FALSE(shade(buildings, c).isValid()) << c;
        EXPECT_FALSE(shade(site, c).isValid()) << c;
        EXPECT_TRUE(grid->item(site, c)->toolTip().isEmpty()) << c;
    }
    w.resize(1060, 720);
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(buildDir() + QStringLiteral("/compare_shading.png")));
}

TEST_F(CompareGui, TheChartTakesTheMainChartsPaletteAndTheMeasureList) {
    CompareWindow w(p.ctx, nullptr);
    w.setTicked({QStringLiteral("Offices"), QStringLiteral("No Workers"), QStringLiteral("apple")});
    QLabel* label = nullptr;
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->buddy() == w.measureList())
            label = l;
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Measure:"));
    auto* bars = qobject_cast<QBarSeries*>(w.chartView()->chart()->series().value(0));
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->count(), 4); // both rows named "apple"
    // The fuel comparison's base and case colours first, then others of the same palette.
    EXPECT_EQ(bars->barSets().at(0)->color(), paletteColour(1));
    EXPECT_EQ(bars->barSets().at(1)->color(), paletteColour(9));
    EXPECT_EQ(bars->barSets().at(2)->color(), paletteColour(2));
    EXPECT_EQ(bars->barSets().at(3)->color(), paletteColour(4));
    EXPECT_EQ(bars->barSets().at(3)->label(), QStringLiteral("Offices"));
}

TEST(CompareOpens, WithTheSetOnScreenAndTheBaseTicked) {
    StartedWindow started;
    Program& p = started.program;
    MainWindow& win = started.win;
    QAction* compare = menuCommand(win, "Com&pare Sets...");
    ASSERT_TRUE(compare);
    const auto select = [&](const char* name) {
        const int i = int(p.st.listEntries().indexOf(QLatin1String(name)));
        ASSERT_GE(i, 0) << name;
        selectSetsEntry(p.ctx, i);
    };

    // At start-up the set on screen is all buildings, which is the base.
    compare->trigger();
    CompareWindow* w = win.compareWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->tickedSets(), QStringList{QStringLiteral("All Buildings")});
    w->close();

    select("Offices");
    compare->trigger();
    EXPECT_EQ(w->tickedSets(),
              (QStringList{QStringLiteral("All Buildings"), QStringLiteral("Offices")}));
    EXPECT_EQ(w->reference(), QStringLiteral("All Buildings"));
    // While it is open, the command brings it to the front with the user's ticks.
    const QStringList three = {QStringLiteral("Federal Buildings, South"),
                               QStringLiteral("Offices"), QStringLiteral("Warehouses, Midwest")};
    w->setTicked(three);
    w->setReference(QStringLiteral("Offices"));
    compare->trigger();
    EXPECT_EQ(w->tickedSets(), three);
    EXPECT_EQ(w->reference(), QStringLiteral("Offices"));
    w->close();

    // A new base named as a stored set, in other letters; the first ticked is the reference.
    select("Warehouses, Midwest");
    p.user.answer(QStringLiteral("warehouses, MIDWEST"));
    menuCommand(win, "Set &Base")->trigger();
    select("Schools Built Before 1950");
    compare->trigger();
    EXPECT_EQ(w->tickedSets(), (QStringList{QStringLiteral("Schools Built Before 1950"),
                                            QStringLiteral("Warehouses, Midwest")}));
    EXPECT_EQ(w->reference(), QStringLiteral("Schools Built Before 1950"));
    w->close();
}

} // namespace
