/*
 * Checks the chart that sets a base against the current case, four fuels with two bars each, and
 * the command that turns the case into a new base. The tests write known figures into the grids of
 * the program state, choose a graph type and measure through the selector lists, and read the bars
 * back from the chart model. Base bars come from the state's base table, case bars from the grids
 * at each draw. Setting a base copies the grids into that table for all measures, so later grid
 * changes move the case bars alone.
 */
#include "core/gauge.h"
#include "graphs/charts_fixture.h"
#include "graphs/comparison.h"
#include "graphs/selector.h"

#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// Case cells of a shown set: consumption grid columns 1 to 4 and expenditures column 3.
void fillGrids(MainState& st) {
    // Rows 2 to 5 are electricity, gas, oil and steam. Row 2, column 3 becomes "3,222.32", so the
    // chart has to read numbers with a thousands comma.
    for (int row = 2; row <= 5; ++row) {
        for (int col = 1; col <= 4; ++col)
            st.grid(0).setCell(
                row, col, QStringLiteral("%1,%2.%3").arg(col).arg(row * 111).arg(col * 10 + row));
        // Cells such as ".22", without a leading zero, must convert too.
        st.grid(1).setCell(row, 3, QStringLiteral(".%1").arg(row * 11));
    }
}
// The number behind the text that fillGrids writes: row 2, column 3 gives 3000 + 222 + 0.32 =
// 3222.32.
double consumption(int row, int col) {
    return col * 1000 + row * 111 + (col * 10 + row) / 100.0;
}

// One entry of the measure list: its index, the chart's title, the built-in base for the four
// fuels, and the case figure expected from a grid row.
struct MeasureCase {
    int index;
    const char* title;
    double base[4];
    std::function<double(int row)> caseValue;
};

// The measures do not follow the order of the columns: 0 to 3 read consumption columns 3, 2, 4 and
// 1, and 4 reads column 3 of the expenditures grid.
const MeasureCase kCases[] = {
    {0,
     "Energy Use by Fuel Type (KBtus Per SqFt)",
     {38.31, 31.92, 4.0, 5.45},
     [](int r) { return consumption(r, 3); }},
    {1,
     "Energy Use by Fuel Type (Mbtus Per Bld)",
     {543, 452, 57, 77},
     [](int r) { return consumption(r, 2); }},
    {2,
     "Energy Use by Fuel Type (MBtus Per Worker)",
     {36.62, 30.52, 3.82, 5.21},
     [](int r) { return consumption(r, 4); }},
    {3,
     "Energy Use by Fuel Type (TBtus Total Energy)",
     {2609, 2174, 272, 371},
     [](int r) { return consumption(r, 1); }},
    {4,
     "Energy Cost by Fuel Type ($ Per Sq. Ft.)",
     {0.85, 0.15, 0.02, 0.03},
     [](int r) { return r * 0.11; }},
};

// Base and case alternate, so odd points are base bars and even points case bars.
const char* const kLabels[8] = {"Base Elec.", "Case Elec.", "Base Gas",   "Case Gas",
                                "Base Oil",   "Case Oil",   "Base Steam", "Case Steam"};

TEST(Comparison, EveryMeasureFromBaseAndGrids) {
    SurveyProgram p;
    fillGrids(p.st());
    const ChartModel& g = p.st().chart(ChartId::Graph1);
    selectCombo(p.ctx(), 0, 3); // another chart first: the comparison shows itself again
    selectCombo(p.ctx(), 0, 0);
    for (const MeasureCase& c : kCases) {
        SCOPED_TRACE(c.title);
        // Read anew for each measure, as choosing one must draw the chart exactly once.
        const int draws = g.drawCount();
        selectCombo(p.ctx(), 2, c.index);
        EXPECT_EQ(g.drawCount(), draws + 1);
        EXPECT_EQ(g.title(), QLatin1String(c.title));
        EXPECT_EQ(g.kind(), 3);
        EXPECT_EQ(g.pointCount(), 8);
        EXPECT_EQ(g.caption(), QStringLiteral("Base = All Buildings"));
        EXPECT_TRUE(g.visible());
        EXPECT_FALSE(p.st().chart(ChartId::Graph2).visible());
        EXPECT_FALSE(p.st().chart(ChartId::timegraph).visible());
        // Fuel f sits in grid row f + 2 and fills points 2f + 1 and 2f + 2: gas, f = 1, is row 3
        // and points 3 and 4.
        for (int f = 0; f < 4; ++f) {
            EXPECT_DOUBLE_EQ(g.value(1, 2 * f + 1), c.base[f]);
            EXPECT_NEAR(g.value(1, 2 * f + 2), c.caseValue(f + 2), 1e-9);
        }
        for (int pt = 1; pt <= 8; ++pt) {
            EXPECT_EQ(g.pointLabel(pt), QLatin1String(kLabels[pt - 1]));
            EXPECT_EQ(g.colour(pt), pt % 2 ? 1 : 9);
        }
        EXPECT_EQ(g.textSize(2), 75);
    }
}

TEST(Comparison, UnconvertibleCellGivesZero) {
    SurveyProgram p;
    fillGrids(p.st());
    // Row 3 feeds point 4 and row 4 feeds point 6. Text that is no number and an empty cell both
    // draw as 0, and the bar of row 2 is unaffected.
    p.st().grid(0).setCell(3, 3, QStringLiteral("abc"));
    p.st().grid(0).setCell(4, 3, QString());
    redrawSelectedChart(p.ctx());
    const ChartModel& g = p.st().chart(ChartId::Graph1);
    EXPECT_NEAR(g.value(1, 2), consumption(2, 3), 1e-9);
    EXPECT_EQ(g.value(1, 4), 0.0);
    EXPECT_EQ(g.value(1, 6), 0.0);
    EXPECT_EQ(p.st().grid(0).cell(3, 3), QStringLiteral("abc")); // drawing never writes cells
}

TEST(Comparison, StartupPreparationReportsProgress) {
    SurveyProgram p;
    MainState& st = p.st();
    std::vector<std::pair<QString, int>> calls;
    // Connected before the preparation starts, so that its first step is recorded as well. The
    // bar's width is divided by 40 to compare steps: a width of 2080 counts as 52.
    QObject::connect(&st, &MainState::gaugeChanged, &st,
                     [&] { calls.emplace_back(st.gauge.caption, st.gauge.barWidth / 40); });
    prepareComparisonChart(p.ctx());
    // The steps rise by 4, except for one jump of 10 between the fourth and the fifth.
    const int expected[8] = {52, 56, 60, 64, 74, 78, 82, 86};
    ASSERT_EQ(calls.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(calls[i].first, QStringLiteral("Creating Graphs"));
        EXPECT_EQ(calls[i].second, expected[i]);
    }
    resetBase(p.ctx());
    const ChartModel& g = st.chart(ChartId::Graph1);
    EXPECT_EQ(g.caption(), QStringLiteral("Base = All Buildings"));
    EXPECT_EQ(g.textSize(1), 100);
    EXPECT_EQ(g.textStyle(1), 2);
    // Measure 3, fuel 1: the total energy of gas in the built-in base.
    EXPECT_DOUBLE_EQ(st.base[3][1], 2174);
}

// A user that answers input boxes and remembers the default answer offered.
class InputUser final : public User {
public:
    QString answer, offered, title, prompt;
    int inputs = 0;
    Reply message(const QString&, const QString&, Buttons, Icon, Reply) override {
        return Reply::Ok;
    }
    QString input(const QString& t, const QString& p, const QString& d) override {
        ++inputs;
        title = t;
        prompt = p;
        offered = d;
        return answer;
    }
    std::optional<SaveAnswer> saveFile(const SaveRequest&) override { return std::nullopt; }
    void popup(const QString&, const QStringList&, std::function<void(int)>) override {}
    void setClipboard(const QString&) override {}
    QString clipboard() override { return {}; }
    // Must not return, so it throws, and an unexpected fatal error fails the test instead of
    // ending the run.
    [[noreturn]] void fatal(const QString& t) override { throw std::logic_error(t.toStdString()); }
};

TEST(SetBase, CopiesTheCaseAndEqualisesTheBars) {
    SurveyProgram p;
    fillGrids(p.st());
    // Not a number. Setting the base stores it as 0 and also writes "0" back into the cell, which
    // drawing alone does not do.
    p.st().grid(1).setCell(5, 3, QStringLiteral("--"));
    p.st().setListEntries({QStringLiteral("Offices"), QStringLiteral("Schools")});
    p.st().setListSelected(1);
    InputUser user;
    user.answer = QStringLiteral("My schools");
    // The same state and folder with another user, so the commands act on this program while the
    // input box is answered here.
    Context ctx{p.st(), user, p.ctx().folder};
    selectCombo(ctx, 2, 1); // Mbtus Per Bld
    const ChartModel& g = p.st().chart(ChartId::Graph1);
    const int draws = g.drawCount();
    setBaseCommand(ctx);
    EXPECT_EQ(user.title, QStringLiteral("New Base"));
    EXPECT_EQ(user.prompt, QStringLiteral("Enter a name for the new base:"));
    EXPECT_EQ(user.offered, QStringLiteral("Schools"));
    EXPECT_EQ(g.caption(), QStringLiteral("Base = My schools"));
    EXPECT_EQ(g.drawCount(), draws + 1);
    for (int f = 0; f < 4; ++f) {
        EXPECT_NEAR(g.value(1, 2 * f + 1), consumption(f + 2, 2), 1e-9);
        // Equal without a tolerance, since both bars come from the same cell.
        EXPECT_EQ(g.value(1, 2 * f + 1), g.value(1, 2 * f + 2));
    }
    // The grid column for each of the first four measures. All are copied, not just the one on
    // show; the cost measure is checked apart because it comes from the other grid.
    const int cols[5] = {3, 2, 4, 1};
    for (int m = 0; m < 4; ++m)
        for (int f = 0; f < 4; ++f)
            EXPECT_NEAR(p.st().base[m][f], consumption(f + 2, cols[m]), 1e-9);
    EXPECT_NEAR(p.st().base[4][0], 0.22, 1e-12);
    EXPECT_EQ(p.st().base[4][3], 0.0);
    EXPECT_EQ(p.st().grid(1).cell(5, 3), QStringLiteral("0"));
    // The drawn comparison keeps the new base, the case bars follow the grids.
    p.st().grid(0).setCell(2, 2, QStringLiteral("7"));
    // Point 1 stays at the copied 2222.22 while point 2 follows the changed cell to 7.
    redrawSelectedChart(ctx);
    EXPECT_NEAR(g.value(1, 1), consumption(2, 2), 1e-9);
    EXPECT_EQ(g.value(1, 2), 7.0);
}

TEST(SetBase, OtherGraphTypeUsesTheFirstMeasure) {
    SurveyProgram p;
    fillGrids(p.st());
    // Type 4 is drawn in another chart, so the measure list does not belong to the comparison. Its
    // bars are then filled from measure 0: point 3 is gas, row 3 of column 3, 3333.33.
    selectCombo(p.ctx(), 0, 4);
    InputUser user;
    user.answer = QStringLiteral("B");
    Context ctx{p.st(), user, p.ctx().folder};
    setBaseCommand(ctx);
    const ChartModel& g = p.st().chart(ChartId::Graph1);
    EXPECT_NEAR(g.value(1, 3), consumption(3, 3), 1e-9);
    EXPECT_FALSE(g.visible()); // left as it was
    EXPECT_TRUE(p.st().chart(ChartId::Graph2).visible());
}

TEST(SetBase, LongNameIsCutAndCancelChangesNothing) {
    SurveyProgram p;
    fillGrids(p.st());
    InputUser user;
    // The caption holds 80 characters. "Base = " takes 7 of them, so 73 of the 90 remain.
    user.answer = QString(90, QLatin1Char('x'));
    Context ctx{p.st(), user, p.ctx().folder};
    setBaseCommand(ctx);
    const ChartModel& g = p.st().chart(ChartId::Graph1);
    EXPECT_EQ(g.caption().size(), 80);
    EXPECT_EQ(g.caption(), QStringLiteral("Base = ") + QString(73, QLatin1Char('x')));

    const BaseValues before = p.st().base;
    const int draws = g.drawCount();
    // Would be replaced by "0" if the base were copied, so finding it unchanged shows that
    // cancelling stops before the grids are touched.
    p.st().grid(0).setCell(2, 3, QStringLiteral("?"));
    // An empty answer counts as cancel. The box is still shown, which makes two inputs, but base,
    // caption and draw count stay as they were.
    user.answer = QString();
    setBaseCommand(ctx);
    EXPECT_EQ(user.inputs, 2);
    EXPECT_EQ(p.st().base, before);
    EXPECT_EQ(g.caption(), QStringLiteral("Base = ") + QString(73, QLatin1Char('x')));
    EXPECT_EQ(g.drawCount(), draws);
    EXPECT_EQ(p.st().grid(0).cell(2, 3), QStringLiteral("?"));
}

} // namespace
