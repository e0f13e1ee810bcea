// The compare window on the column store: the estimates of the ticked sets, the test of every
// difference against the reference (bold where significant, the line explaining it, the
// tooltips), the note on sets shown as stored, withheld figures; and the reliability window's
// missing intervals and its note on strata of one unit.
#include "app/main_window.h"
#include "results/reliability_window.h"
#include "results/shading.h"
#include "sets/compare.h"
#include "sets/compare_fixture.h"
#include "sets/compare_window.h"
#include "support/gui_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace kesta;
using namespace kesta::test;

namespace {

const QString kAnalystSet = QStringLiteral("Offices, South, 1980-1992");

/// The program as kesta starts it, its store loaded; `prepare` changes the database first.
struct Started : StartedWindow {
    explicit Started(std::function<void(const QString& database)> prepare = {})
        : StartedWindow({.beforeStartup =
                             [prepare](StartedWindow& w) {
                                 if (prepare)
                                     prepare(w.program.folder.file(QStringLiteral("kesta.mdb")));
                                 w.win.loadSurvey();
                             },
                         .size = QSize(1280, 800)}) {
        waitReady();
    }
    Program& p = program;
    CompareWindow* compare() {
        win.showCompare();
        waitReady();
        return win.compareWindow();
    }
};

/// The line of the table showing the figure `heading` (whole, as the sheet names it); -1 when
/// it shows none.
int rowOf(const QTableWidget* grid, const QString& heading) {
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->verticalHeaderItem(r) && grid->verticalHeaderItem(r)->toolTip() == heading)
            return r;
    return -1;
}

/// Every cell is bold exactly where the sheet says, and the sheet where a test is significant.
void expectBoldAsTested(const CompareWindow& cmp) {
    const CompareSheet sh = cmp.shownSheet();
    const QTableWidget* grid = cmp.tableView();
    ASSERT_EQ(grid->rowCount(), sh.rows.size()); // one topic: a line per figure
    int bold = 0;
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c) {
            ASSERT_EQ(grid->item(r, c)->font().bold(), sh.bold[r][size_t(c)]) << r << " " << c;
            bold += sh.bold[r][size_t(c)] ? 1 : 0;
            if (sh.kinds[size_t(c)] == CompareColumn::Value) {
                EXPECT_FALSE(sh.bold[r][size_t(c)]);
            }
        }
    EXPECT_GT(bold, 0);
}

/// The tests the window shows are those of the sets' own records against the reference's.
void expectTestsOfTheSets(const CompareWindow& cmp, const SurveyFacts* facts) {
    const SurveyData survey = compareSurvey(facts);
    ASSERT_TRUE(survey.store);
    const CompareTable& t = cmp.table();
    const int ref = int(t.sets.indexOf(cmp.reference()));
    ASSERT_GE(ref, 0);
    ASSERT_EQ(cmp.tests().size(), size_t(t.sets.size()));
    for (int s = 0; s < t.sets.size(); ++s) {
        SCOPED_TRACE(t.sets.at(s).toStdString());
        if (s == ref || !t.criteria[size_t(s)]) {
            EXPECT_FALSE(cmp.tests()[size_t(s)]);
            continue;
        }
        ASSERT_TRUE(cmp.tests()[size_t(s)]);
        const Differences want =
            estimateDifferences(*survey.store, *survey.bitmaps->select(*t.criteria[size_t(s)]),
                                *survey.bitmaps->select(*t.criteria[size_t(ref)]));
        const Differences& got = *cmp.tests()[size_t(s)];
        ASSERT_EQ(got.figures.size(), want.figures.size());
        EXPECT_EQ(got.sharedRecords, want.sharedRecords);
        for (size_t f = 0; f < want.figures.size(); ++f) {
            EXPECT_EQ(got.figures[f].id, want.figures[f].id);
            EXPECT_TRUE(got.figures[f].se == want.figures[f].se ||
                        (std::isnan(got.figures[f].se) && std::isnan(want.figures[f].se)));
        }
    }
}

TEST(CompareTestsGui, OfficesInTheSouthBuilt1980To1992AreWithinNoiseOfAllBuildings) {
    Started s;
    for (auto [g, i] : {std::pair{G::PBA, 7}, {G::theRegion, 3}, {G::Theyr, 10}, {G::Theyr, 11}})
        clickBox(s.win, g, i);
    s.win.button(QStringLiteral("showblds"))->click();
    waitReady();
    s.p.user.answer(kAnalystSet);
    s.win.button(QStringLiteral("store"))->click();
    waitReady();
    CompareWindow* cmp = s.compare();
    ASSERT_TRUE(cmp);
    ASSERT_EQ(cmp->tickedSets(), (QStringList{QStringLiteral("All Buildings"), kAnalystSet}));
    ASSERT_EQ(cmp->reference(), QStringLiteral("All Buildings"));
    const QTableWidget* grid = cmp->tableView();
    const int r =
        rowOf(grid, QStringLiteral("Consumption: Total Main Fuels (thousand Btu per sq ft)"));
    ASSERT_GE(r, 0);

    // The figures are the estimates, as their tooltips say; the difference is within noise.
    EXPECT_EQ(grid->item(r, 0)->text(), QStringLiteral("80.05"));
    EXPECT_EQ(grid->item(r, 1)->text(), QStringLiteral("91.55"));
    EXPECT_TRUE(grid->item(r, 1)->toolTip().contains(QStringLiteral("\nEstimate: 91.55\n")))
        << grid->item(r, 1)->toolTip().toStdString();
    EXPECT_TRUE(grid->item(r, 1)->toolTip().endsWith(
        QStringLiteral("Shown: the estimate from the survey's records, at full precision")));
    EXPECT_EQ(grid->item(r, 2)->text(), QStringLiteral("11.50"));
    EXPECT_EQ(grid->item(r, 3)->text(), QStringLiteral("14.4"));
    const QString tip = grid->item(r, 2)->toolTip();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Difference from All Buildings: 11.50\n")))
        << tip.toStdString();
    EXPECT_TRUE(tip.endsWith(QStringLiteral("The difference is not significant")));
    EXPECT_FALSE(grid->item(r, 2)->font().bold());
    EXPECT_FALSE(grid->item(r, 3)->font().bold());

    // Fewer buildings use natural gas per square foot: that difference is significant.
    const int gas =
        rowOf(grid, QStringLiteral("Consumption: Natural Gas (thousand Btu per sq ft)"));
    ASSERT_GE(gas, 0);
    EXPECT_TRUE(grid->item(gas, 2)->font().bold());
    EXPECT_TRUE(grid->item(gas, 3)->font().bold());
    EXPECT_TRUE(grid->item(gas, 2)->toolTip().endsWith(
        QStringLiteral("The difference is significant at the 5% level")));
    expectBoldAsTested(*cmp);
    expectTestsOfTheSets(*cmp, s.win.facts());
    EXPECT_TRUE(cmp->boldNote()->isVisible());
    EXPECT_EQ(cmp->boldNote()->text(),
              QStringLiteral("Bold: the difference is significant at the 5% level"));
    EXPECT_EQ(cmp->storedNote(), QString());

    // Copy writes the test beside each difference.
    QTest::mouseClick(cmp->copyButton(), Qt::LeftButton);
    EXPECT_TRUE(s.p.user.clipboardText.contains(
        QStringLiteral("\r\nConsumption: Total Main Fuels (thousand Btu per sq "
                       "ft)\t80.05\t91.55\t11.50\t14.4\t7.45\t"
                       "no\r\n")));
    cmp->resize(1060, 720);
    cmp->tableView()->scrollTo(cmp->tableView()->model()->index(gas, 2));
    settle();
    EXPECT_TRUE(cmp->grab().save(buildDir() + QStringLiteral("/compare_tests.png")));
}

TEST(CompareTestsGui, NestedAndOverlappingSetsAreTestedAgainstTheReferenceChosen) {
    Started s([](const QString& db) {
        changeSets(db, QStringLiteral("update sets set pbas = '7,x' where setname = ?"),
                   {QStringLiteral("Warehouses, Midwest")});
    });
    CompareWindow* cmp = s.compare();
    ASSERT_TRUE(cmp);
    cmp->setTicked({QStringLiteral("All Buildings"), QStringLiteral("Offices"),
                    QStringLiteral("Federal Buildings, South"),
                    QStringLiteral("Warehouses, Midwest")});
    waitReady();
    ASSERT_EQ(cmp->reference(), QStringLiteral("All Buildings"));
    // Offices lie within all buildings, federal buildings of the South overlap offices.
    expectTestsOfTheSets(*cmp, s.win.facts());
    expectBoldAsTested(*cmp);

    // The set whose criteria cannot be read keeps its stored figures and has no test.
    EXPECT_EQ(cmp->storedNote(),
              QStringLiteral("Figures as stored, untested (criteria that cannot be read): "
                             "Warehouses, Midwest"));
    EXPECT_TRUE(cmp->findChild<QLabel*>(QStringLiteral("compareStored"))->isVisible());
    const int warehouses = 3 - 1; // among the sets but the reference
    for (const auto& row : cmp->sheet().tests)
        EXPECT_FALSE(row[warehouses]);

    // Another reference: every test is that of the sets against it.
    cmp->setReference(QStringLiteral("Offices"));
    waitReady();
    ASSERT_EQ(cmp->reference(), QStringLiteral("Offices"));
    expectTestsOfTheSets(*cmp, s.win.facts());

    // Withheld: the small federal set's unreliable figures and their differences show "Q",
    // on the screen and in the copy, and come back when the box is cleared.
    const auto qs = [&] {
        int n = 0;
        for (const QStringList& row : cmp->tableRows())
            n += int(row.count(QStringLiteral("Q")));
        return n;
    };
    EXPECT_EQ(qs(), 0);
    QCheckBox* box = cmp->withholdBox();
    EXPECT_EQ(box->text(), QStringLiteral("Withhold unreliable figures"));
    EXPECT_FALSE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    ASSERT_TRUE(cmp->withholding());
    EXPECT_GT(qs(), 0);
    // Withheld in every topic: all figures show every "Q" of the sheet.
    cmp->setTopic(0);
    int shown = 0;
    for (int r = 0; r < cmp->tableView()->rowCount(); ++r)
        for (int c = 0; c < cmp->tableView()->columnCount(); ++c)
            if (const QTableWidgetItem* item = cmp->tableView()->item(r, c))
                shown += item->text() == QLatin1String("Q") ? 1 : 0;
    EXPECT_EQ(shown, qs());
    QTest::mouseClick(cmp->copyButton(), Qt::LeftButton);
    EXPECT_TRUE(s.p.user.clipboardText.contains(QStringLiteral("\tQ\t")));
    box->setChecked(false);
    EXPECT_EQ(qs(), 0);
}

TEST(ReliabilityWindowGui, AFigureWithoutAnIntervalSaysWhyAndSingleUnitStrataAreNamed) {
    application();
    Program p;
    auto r = std::make_shared<Reliability>();
    const double none = std::numeric_limits<double>::quiet_NaN();
    const auto figure = [&](const char* id, double estimate, int df, double low, double high) {
        Figure f;
        f.id = QLatin1String(id);
        f.label = QLatin1String(id);
        f.estimate = estimate;
        f.se = 1;
        f.rse = 100 / estimate;
        f.low = low;
        f.high = high;
        f.df = df;
        f.n = 40;
        f.reporting = 12;
        return f;
    };
    r->panel = {figure("nbuildings", 10, 0, none, none), figure("nworkers", 20, 5, 17, 23),
                figure("floorspace", 100, 5, none, none)};
    r->design.singleUnitStrata = 2;
    p.st.setReliability(r);
    ReliabilityWindow w(p.ctx, nullptr);
    QTableWidget* t = w.table();
    ASSERT_EQ(t->rowCount(), 3);
    const struct {
        int row;
        const char* low;
        const char* tip;
    } cases[] = {
        {0, "-", "No 95% interval: the set lies in one sampling unit"},
        {1, "17", "95% interval: 17.00 to 23.00"}, // workers as the panel shows them
        {2, "-", "No 95% interval: a share of exactly 0 or 100% has none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(t->item(c.row, 4)->text(), QLatin1String(c.low));
        EXPECT_EQ(t->item(c.row, 4)->toolTip(), QLatin1String(c.tip));
        EXPECT_EQ(t->item(c.row, 5)->toolTip(), QLatin1String(c.tip));
        EXPECT_EQ(t->item(c.row, 7)->text(), QStringLiteral("40"));
        EXPECT_EQ(t->item(c.row, 8)->text(), QStringLiteral("12"));
    }
    EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("note"))
                    ->text()
                    .contains(QStringLiteral("2 strata with one sample unit left out")));
}

} // namespace
