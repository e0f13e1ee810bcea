// The compare window: ticking sets, the limit, copying, following the sets list, and how it
// looks with three sets side by side.
#include "sets/compare_window.h"

#include "app/main_window.h"
#include "graphs/chart_view.h"
#include "graphs/graphs_view.h"
#include "sets/test_compare_fixture.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

int argc = 1;
char arg0[] = "test_compare_gui";
char* argv[] = {arg0, nullptr};

struct CompareGui : ::testing::Test {
    static void SetUpTestSuite() {
        if (!qApp)
            new QApplication(argc, argv);
    }
    Program p{QString()};
    QString db() const { return p.folder.file(QStringLiteral("kesta.mdb")); }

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
    ASSERT_EQ(grid->rowCount(), expected.rows.size());
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Untitled"));
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("Difference"));
    EXPECT_EQ(grid->horizontalHeaderItem(2)->toolTip(),
              QStringLiteral("Difference from No Workers"));
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), QStringLiteral("% Difference"));
    EXPECT_EQ(grid->verticalHeaderItem(2)->text(), expected.rows.at(2).at(0));
    EXPECT_EQ(grid->item(2, 0)->text(), QString()); // no workers
    EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("30,000"));

    w.measureList()->setCurrentIndex(1); // KBtus Per SqFt
    QChart* chart = w.chartView()->chart();
    ASSERT_EQ(chart->series().size(), 1);
    auto* bars = qobject_cast<QBarSeries*>(chart->series().at(0));
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->count(), 2);
    EXPECT_EQ(bars->barSets().at(1)->label(), QStringLiteral("Untitled"));
    EXPECT_EQ(bars->barSets().at(1)->at(0), 25.0);
    EXPECT_EQ(chart->title(), QStringLiteral("KBtus Per SqFt by Fuel"));
    auto* axis = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->categories(), compareFuels());
}

TEST_F(CompareGui, AThirteenthTickIsRefusedWithANote) {
    CompareWindow w(p.ctx, nullptr);
    const QStringList names = compareSetNames(p.ctx);
    ASSERT_EQ(names.size(), 15);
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

    // Asked for all fifteen, the first twelve are ticked and the rest refused.
    w.setTicked(names);
    EXPECT_EQ(w.tickedSets(), names.mid(0, 12));
    EXPECT_FALSE(w.note().isEmpty());
}

TEST_F(CompareGui, CopyPutsTheTableOnTheClipboard) {
    CompareWindow w(p.ctx, nullptr);
    w.setTicked({QStringLiteral("Offices"), QStringLiteral("Bob's \"Best\"")});
    const QString text = compareCopyText(w.sheet());
    ASSERT_TRUE(text.startsWith(
        QStringLiteral("\tBob's \"Best\"\tOffices\tDifference from Bob's \"Best\"\t% Difference "
                       "from Bob's \"Best\"\r\n")));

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
    p.st.setListEntries(compareSetNames(p.ctx));

    const QStringList names = entries(w.setsList());
    EXPECT_TRUE(names.contains(QStringLiteral("Big Offices")));
    EXPECT_FALSE(names.contains(QStringLiteral("Offices")));
    EXPECT_FALSE(names.contains(QStringLiteral("apple")));
    EXPECT_EQ(w.tickedSets(), QStringList{QStringLiteral("Set 03")});
    ASSERT_EQ(w.tableRows().at(0).size(), 2);
    EXPECT_EQ(w.tableRows().at(0).at(1), QStringLiteral("2.0")); // read again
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
    const QFontMetrics fm(grid->font());
    for (int c = 0; c < grid->columnCount(); ++c) {
        int widest = QFontMetrics(grid->horizontalHeader()->font())
                         .horizontalAdvance(grid->horizontalHeaderItem(c)->text());
        for (int r = 0; r < grid->rowCount(); ++r)
            widest = std::max(widest, fm.horizontalAdvance(grid->item(r, c)->text()));
        EXPECT_GE(grid->columnWidth(c), widest) << c;
    }
    for (int r = 0; r < grid->rowCount(); ++r)
        EXPECT_GE(grid->verticalHeader()->width(),
                  QFontMetrics(grid->verticalHeader()->font())
                      .horizontalAdvance(grid->verticalHeaderItem(r)->text()))
            << r;
    const QString path = buildDir() + QStringLiteral("/compare_window.png");
    EXPECT_TRUE(w->grab().save(path)) << path.toStdString();
    delete main;
}

QAction* barAction(MainWindow& w, const char* caption) {
    for (QAction* a : w.menuBar()->actions())
        if (a->text() == QLatin1String(caption))
            return a;
    return nullptr;
}

TEST_F(CompareGui, TheMainWindowsCommandsOpenTheWindowAndSaveTheChartOnScreen) {
    MainWindow win(p.ctx);
    win.show();
    QApplication::processEvents();

    QAction* compare = barAction(win, "Com&pare Sets...");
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
    QAction* save = barAction(win, "Save Chart &Image...");
    ASSERT_TRUE(save);
    p.user.answer(p.folder.file(QStringLiteral("chart.png")));
    save->trigger();
    ASSERT_EQ(p.user.prompts.size(), 1u);
    EXPECT_EQ(QImage(p.folder.file(QStringLiteral("chart.png"))).size(), graph2->size() * 2);
}

} // namespace
