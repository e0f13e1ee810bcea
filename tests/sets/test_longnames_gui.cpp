// A stored set whose name runs to 100,000 characters, written into `sets` from outside: every
// widget that draws the name holds a text within the name budget, while the state that the
// dumps print, the grids' texts that storing and export read, and the stored row keep it whole.
#include "app/main_window.h"
#include "app/startup.h"
#include "core/names.h"
#include "graphs/chartimage_view.h"
#include "results/results_view.h"
#include "sets/compare_window.h"
#include "sets/sets_fixture.h"
#include "sets/setslist.h"
#include "sets/setslist_view.h"
#include "support/gui_fixture.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLegend>
#include <QLegendMarker>
#include <QList>
#include <QListWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

qsizetype characters(const QString& s) {
    return s.toUcs4().size();
}

TEST(LongNames, AreDrawnWithinTheBudgetAndKeptWhole) {
    application();
    const QString before = QDir::currentPath();
    SetsProgram p;
    QString name;
    for (int i = 0; name.size() < 100000; ++i)
        name += QStringLiteral("Offices of part %1, ").arg(i);
    name.truncate(100000);
    insertSet(p.db(), QStringLiteral("All Buildings"), {{"nblds", 4806.4}, {"bldcount", 6751}});
    insertSet(p.db(), name, {{"nblds", 705.3}, {"bldcount", 1120}, {"pbas", "7"}});
    insertSet(p.db(), QStringLiteral("Warehouses, Midwest"), {{"nblds", 120.6}, {"bldcount", 9}});
    const QString shown = displayName(name);
    ASSERT_EQ(characters(shown), kNameBudget);

    MainWindow w(p.ctx);
    startup(p.ctx);
    w.resize(1280, 800);
    w.show();
    QApplication::processEvents();

    // The list holds the whole name (as `dump list` prints it); its entry and tip draw it cut.
    const int row = int(p.st.listEntries().indexOf(name));
    ASSERT_EQ(row, 1);
    SetsListView* list = w.setsList();
    EXPECT_EQ(list->item(row)->text(), shown);
    const QString tip = list->entryTip(row);
    EXPECT_EQ(tip.section(QLatin1Char('\n'), 0, 0), shown);
    EXPECT_TRUE(tip.contains(QStringLiteral("Number of Buildings in Survey: 1,120"))) << "read";

    // Shown, the grids hold the whole name where storing and export read it, and draw it cut.
    selectSetsEntry(p.ctx, row);
    QApplication::processEvents();
    EXPECT_EQ(p.st.panel(PanelBox::nbuildings), QStringLiteral("705.3"));
    EXPECT_EQ(p.st.grid(0).cell(0, 0), name);
    EXPECT_EQ(w.grids()->grid(0)->item(0, 0)->text(), shown);
    EXPECT_EQ(chartImageCaption(p.st), QStringLiteral("Set: ") + shown); // drawn into the image

    // The compare window opens with the set on screen ticked, whole in what it reports.
    w.showCompare();
    CompareWindow* cmp = w.compareWindow();
    ASSERT_TRUE(cmp);
    EXPECT_EQ(cmp->tickedSets(), (QStringList{QStringLiteral("All Buildings"), name}));
    cmp->setTicked({name, QStringLiteral("Warehouses, Midwest")});
    QApplication::processEvents();
    EXPECT_EQ(cmp->tickedSets(), (QStringList{name, QStringLiteral("Warehouses, Midwest")}));
    EXPECT_EQ(cmp->reference(), name);
    EXPECT_EQ(cmp->sheet().headings.at(0), name); // what Copy and Export write

    // Every text the window draws for a set stays within the budget.
    const QListWidget* sets = cmp->setsList();
    const int entry = int(cmp->listedSets().indexOf(name));
    ASSERT_GE(entry, 0);
    EXPECT_EQ(sets->item(entry)->text(), shown);
    EXPECT_EQ(sets->item(entry)->toolTip(), shown);
    QChart* chart = cmp->chartView()->chart();
    auto* bars = qobject_cast<QBarSeries*>(chart->series().value(0));
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->barSets().at(0)->label(), shown);
    const QList<QLegendMarker*> markers = chart->legend()->markers();
    ASSERT_EQ(markers.size(), 2);
    for (const QLegendMarker* m : markers)
        EXPECT_LE(characters(m->label()), kNameBudget);
    const QComboBox* reference = cmp->referenceList();
    ASSERT_EQ(reference->count(), 2);
    EXPECT_EQ(reference->itemText(0), shown);
    EXPECT_EQ(reference->itemData(0).toString(), name);
    const QTableWidget* table = cmp->tableView();
    ASSERT_EQ(table->columnCount(), 4); // the set, the other, its difference and percent
    EXPECT_EQ(table->horizontalHeaderItem(0)->toolTip(), shown);
    EXPECT_EQ(table->horizontalHeaderItem(2)->toolTip(),
              QStringLiteral("Difference from ") + shown);
    EXPECT_EQ(table->horizontalHeaderItem(3)->toolTip(),
              QStringLiteral("% Difference from ") + shown);
    // Its heading is elided rather than its column widened past the view, so that the set's
    // figures stand in view.
    cmp->resize(1280, 800);
    QApplication::processEvents();
    const QString heading = table->horizontalHeaderItem(0)->text();
    EXPECT_TRUE(heading.endsWith(kNameEllipsis)) << heading.toStdString();
    EXPECT_TRUE(shown.startsWith(heading.chopped(1)));
    EXPECT_LT(table->columnWidth(0),
              QFontMetrics(table->horizontalHeader()->font()).horizontalAdvance(shown));
    EXPECT_LT(table->columnWidth(0), table->viewport()->width());

    // A question that names the set names it cut.
    p.user.prompts.clear();
    p.user.answer(QStringLiteral("no"));
    deleteSet(p.ctx);
    ASSERT_EQ(p.user.prompts.size(), 1u);
    EXPECT_TRUE(p.user.prompts[0].text.contains(QStringLiteral(" the ") + shown + u' '));

    // Nothing was cut in the database.
    EXPECT_EQ(p.row(name).text(u"setname"), name);
    cmp->close();
    QDir::setCurrent(before);
}

} // namespace
