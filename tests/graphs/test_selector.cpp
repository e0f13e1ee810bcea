/*
 * Drives the graph selectors and the zoom through a SurveyProgram and checks the state they leave
 * in MainState. A test picks an entry with selectCombo: combo 0 holds the graph type, combo 1 the
 * fuel and combo 2 the measure. It then reads the lists, the visibility flags and each chart's
 * draw count. Draw counts only grow, so the tests note one before a step and compare afterwards.
 * Each test builds its own program, so no selection carries over from another.
 */
#include "graphs/charts_fixture.h"
#include "graphs/selector.h"
#include "graphs/timegraph.h"
#include "graphs/zoom.h"

#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// Adds up all three charts, so an unchanged sum means that no chart was drawn, whichever one a
// handler would have picked.
int draws(const MainState& st) {
    return st.chart(ChartId::Graph1).drawCount() + st.chart(ChartId::Graph2).drawCount() +
           st.chart(ChartId::timegraph).drawCount();
}

TEST(Selector, MeasureListFamilies) {
    SurveyProgram p;
    MainState& st = p.st();
    EXPECT_EQ(st.combo(2).entries,
              QStringList({QStringLiteral("KBtus Per SqFt"), QStringLiteral("Mbtus Per Bld"),
                           QStringLiteral("MBtus Per Worker"), QStringLiteral("TBtus Total Energy"),
                           QStringLiteral("Energy Cost Per SqFt")}));
    // Taken before the graph type changes, so the count below covers both the refill of the
    // measure list and the choice of its first entry.
    const int before = st.chart(ChartId::Graph2).drawCount();
    selectCombo(p.ctx(), 0, 3);
    EXPECT_EQ(st.combo(2).entries,
              QStringList({QStringLiteral("Total Sq. Ft."), QStringLiteral("Number of Buildings"),
                           QStringLiteral("Average Building Size"),
                           QStringLiteral("KBtus Per SqFt"), QStringLiteral("MBtus Per Bld"),
                           QStringLiteral("MBtus Per Worker"), QStringLiteral("TBtus Total Energy"),
                           QStringLiteral("Energy Cost Per SqFt")}));
    EXPECT_EQ(st.combo(2).selected, 0);
    EXPECT_EQ(st.chart(ChartId::Graph2).drawCount(), before + 1); // once, through Combo3
    EXPECT_FALSE(st.combo(1).visible);
    EXPECT_TRUE(st.combo(2).visible);
    // A family name that is not known empties the list and leaves nothing selected, rather than
    // keeping the eight entries.
    fillMeasureList(p.ctx(), QStringLiteral("other"));
    EXPECT_TRUE(st.combo(2).entries.isEmpty());
    EXPECT_EQ(st.combo(2).selected, -1);
}

struct Shown {
    int type;
    ChartId chart;
    bool fuelList, measureList;
};

TEST(Selector, EachGraphTypeShowsItsChartAndLists) {
    // The last row goes back to type 0 after type 6, which shows that the fuel list and the time
    // graph are hidden again and not only shown.
    const Shown cases[] = {{0, ChartId::Graph1, false, true},   {1, ChartId::Graph2, false, false},
                           {2, ChartId::Graph2, false, true},   {3, ChartId::Graph2, false, true},
                           {4, ChartId::Graph2, false, true},   {5, ChartId::timegraph, true, true},
                           {6, ChartId::timegraph, true, true}, {0, ChartId::Graph1, false, true}};
    SurveyProgram p;
    MainState& st = p.st();
    for (const Shown& c : cases) {
        SCOPED_TRACE(c.type);
        selectCombo(p.ctx(), 0, c.type);
        for (ChartId id : {ChartId::Graph1, ChartId::Graph2, ChartId::timegraph})
            EXPECT_EQ(st.chart(id).visible(), id == c.chart);
        EXPECT_EQ(st.combo(1).visible, c.fuelList);
        EXPECT_EQ(st.combo(2).visible, c.measureList);
        // Noted after the selection has drawn, so the one extra draw belongs to
        // redrawSelectedChart alone.
        const int before = st.chart(c.chart).drawCount();
        redrawSelectedChart(p.ctx());
        EXPECT_EQ(st.chart(c.chart).drawCount(), before + 1);
    }
    EXPECT_TRUE(p.user().prompts.empty());
}

TEST(Selector, StartingFlagBlocksTheHandlers) {
    SurveyProgram p;
    MainState& st = p.st();
    st.starting = true;
    const int before = draws(st);
    selectCombo(p.ctx(), 0, 3);
    selectCombo(p.ctx(), 1, 2);
    selectCombo(p.ctx(), 2, 4);
    drawTimeAll(p.ctx());
    drawTimeByActivity(p.ctx(), QStringLiteral("pba"));
    EXPECT_EQ(draws(st), before);
    EXPECT_EQ(st.combo(0).selected, 3); // the selections themselves are made
    // Still the five entries from the start: type 3 would have filled in eight, so the flag holds
    // back the refill as well as the drawing.
    EXPECT_EQ(st.combo(2).entries.size(), 5);
    EXPECT_TRUE(st.chart(ChartId::Graph1).visible());
    EXPECT_FALSE(st.chart(ChartId::timegraph).visible());
    st.starting = false;
    selectCombo(p.ctx(), 1, 2); // the fuel list draws the construction-date chart
    EXPECT_EQ(st.chart(ChartId::timegraph).drawCount(), 1);
    EXPECT_TRUE(st.chart(ChartId::timegraph).visible());
}

TEST(Selector, NoSelectionTakesTheConstructionDateChoice) {
    SurveyProgram p;
    MainState& st = p.st();
    // With -1 no graph type matches, yet the redraw must still land on the time graph, with one
    // set for each of the two ticked activities.
    st.setComboSelected(0, -1);
    tickActivities(st.boxes, {7, 12});
    redrawSelectedChart(p.ctx());
    EXPECT_EQ(st.chart(ChartId::timegraph).setCount(), 2);
    EXPECT_TRUE(st.chart(ChartId::timegraph).visible());
    st.boxes.set(G::PBA, 0, 1); // "Any Activity" wins over the ticked activities
    redrawSelectedChart(p.ctx());
    EXPECT_EQ(st.chart(ChartId::timegraph).setCount(), 1);
}

TEST(Zoom, TogglesTheChartOfTheGraphType) {
    struct Case {
        int type;
        ChartId chart;
        // Left edge before the first zoom. Zooming out ends at 5865 for every chart, so a chart
        // that starts at 5850 goes 5850, 1, 5865 and does not return to its first place.
        int startLeft;
    };
    const Case cases[] = {{0, ChartId::Graph1, 5850},
                          {4, ChartId::Graph2, 5865},
                          {1, ChartId::Graph2, 5865},
                          {6, ChartId::timegraph, 5850}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SurveyProgram p;
        MainState& st = p.st();
        selectCombo(p.ctx(), 0, c.type);
        const ChartModel& g = st.chart(c.chart);
        const int top = g.top();
        EXPECT_EQ(g.left(), c.startLeft);
        // Collects the chart's visibility at each geometry change. The first entry must be false,
        // and the size check before it keeps front() off an empty list.
        std::vector<bool> shown;
        QObject::connect(&st.chart(c.chart), &ChartModel::geometryChanged, &st,
                         [&] { shown.push_back(g.visible()); });
        toggleZoom(p.ctx());
        EXPECT_EQ(g.width(), 12000);
        EXPECT_EQ(g.height(), 6800);
        EXPECT_EQ(g.left(), 1);
        EXPECT_EQ(g.thickLines(), 1);
        EXPECT_TRUE(g.visible());
        ASSERT_GE(shown.size(), 2u);
        EXPECT_FALSE(shown.front()); // hidden while resized
        toggleZoom(p.ctx());
        EXPECT_EQ(g.width(), 5895);
        EXPECT_EQ(g.height(), 4080);
        EXPECT_EQ(g.left(), 5865);
        EXPECT_EQ(g.thickLines(), 0);
        EXPECT_EQ(g.top(), top);
        // Redrawing keeps the size; the other charts were never touched.
        toggleZoom(p.ctx());
        redrawSelectedChart(p.ctx());
        EXPECT_EQ(g.width(), 12000);
        // The chart is zoomed in at this point, so a width of 5895 on the others shows that the
        // toggle reached one chart only.
        for (ChartId id : {ChartId::Graph1, ChartId::Graph2, ChartId::timegraph})
            if (id != c.chart) {
                EXPECT_EQ(st.chart(id).width(), 5895);
            }
    }
}

} // namespace
