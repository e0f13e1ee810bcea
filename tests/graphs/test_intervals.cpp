// The intervals of the bar charts' bars: the comparison's case bars and the fuel split from the
// figures of the set shown, a distribution's bars from the estimates of its categories, none
// for a base bar or for a bar that does not show its figure.
#include "core/numfmt.h"
#include "graphs/charts_fixture.h"
#include "graphs/intervals.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace kesta;
using namespace kesta::test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Figure figure(const char* id, double estimate, double low, double high) {
    Figure f;
    f.id = QLatin1String(id);
    f.estimate = estimate;
    f.low = low;
    f.high = high;
    return f;
}

/// Figures for every cell of the three grids: each estimate its cell's shown value plus a
/// little below the grid's rounding, its interval 10% either side.
Reliability figuresOf(const MainState& st) {
    Reliability r;
    for (int g = 0; g < 3; ++g) {
        const Grid& grid = st.grid(g);
        r.grids[g].resize(static_cast<size_t>(grid.rows() - 1));
        for (int row = 1; row < grid.rows(); ++row)
            for (int col = 1; col < grid.cols(); ++col) {
                const double v = shownValue(grid.cell(row, col)) + 0.001;
                r.grids[g][row - 1].push_back(figure("cell", v, v * 0.9, v * 1.1));
            }
    }
    return r;
}

using Bars = std::vector<std::optional<ChartInterval>>;

// The comparison with measure `measure` drawn over the fixture's grids.
struct Comparison {
    SurveyProgram p;
    explicit Comparison(int measure) {
        for (int g = 0; g < 2; ++g)
            for (int row = 2; row <= 5; ++row)
                for (int col = 1; col <= 4; ++col)
                    p.st().grid(g).setCell(row, col,
                                           format(10.0 * g + row + col / 10.0 + 0.123, Fmt::Two));
        selectCombo(p.ctx(), 2, measure);
    }
};

TEST(ChartIntervals, TheComparisonsCaseBarsTakeTheirFiguresIntervalsAndTheBaseBarsNone) {
    struct Case {
        const char* what;
        int measure;
        std::function<void(Reliability&)> change;
        std::vector<int> none; // case bars (1 to 4) without an interval
    };
    // Grid, column of the measure's case bars, rows 2 to 5.
    const std::pair<int, int> columns[5] = {{0, 3}, {0, 2}, {0, 4}, {0, 1}, {1, 3}};
    const Case cases[] = {
        {"energy per square foot", 0, {}, {}},
        {"total energy", 3, {}, {}},
        {"cost per square foot", 4, {}, {}},
        // The figures of the set shown before, not yet replaced by this set's.
        {"another set's figure", 0, [](Reliability& r) { r.grids[0][2][2].estimate += 0.5; }, {2}},
        {"a figure without an interval",
         1,
         [](Reliability& r) { r.grids[0][3][1].low = kNaN; },
         {3}},
        {"a cell that shows nothing", 2, [](Reliability& r) { r.grids[0][1][3].id.clear(); }, {1}},
    };
    for (const Case& c : cases) {
        Comparison cmp(c.measure);
        Reliability r = figuresOf(cmp.p.st());
        if (c.change)
            c.change(r);
        const Bars bars = comparisonIntervals(cmp.p.st(), &r);
        ASSERT_EQ(bars.size(), 8u) << c.what;
        const auto [grid, col] = columns[c.measure];
        for (int fuel = 0; fuel < 4; ++fuel) {
            EXPECT_FALSE(bars[2 * fuel]) << c.what << " base bar " << fuel;
            const std::optional<ChartInterval>& bar = bars[2 * fuel + 1];
            if (std::find(c.none.begin(), c.none.end(), fuel + 1) != c.none.end()) {
                EXPECT_FALSE(bar) << c.what << " case bar " << fuel;
                continue;
            }
            const Figure& f = r.grids[grid][fuel + 1][col - 1];
            ASSERT_TRUE(bar) << c.what << " case bar " << fuel;
            EXPECT_EQ(bar->low, f.low) << c.what;
            EXPECT_EQ(bar->high, f.high) << c.what;
        }
    }
    // No figures known: no interval at all.
    Comparison cmp(0);
    for (const auto& bar : comparisonIntervals(cmp.p.st(), nullptr))
        EXPECT_FALSE(bar);
}

TEST(ChartIntervals, TheFuelSplitTakesTheConsumptionGridsFigures) {
    Comparison cmp(0);
    selectCombo(cmp.p.ctx(), 0, 1);
    const ChartModel& split = cmp.p.st().chart(ChartId::Graph2);
    ASSERT_EQ(split.pointCount(), 4);
    Reliability r = figuresOf(cmp.p.st());
    r.grids[0][4][2].high = kNaN; // steam, row 5
    const Bars bars = fuelSplitIntervals(split, &r);
    ASSERT_EQ(bars.size(), 4u);
    for (int p = 1; p <= 3; ++p) {
        ASSERT_TRUE(bars[p - 1]) << p;
        EXPECT_EQ(bars[p - 1]->low, r.grids[0][p][2].low) << p;
        EXPECT_EQ(bars[p - 1]->high, r.grids[0][p][2].high) << p;
    }
    EXPECT_FALSE(bars[3]);
}

// A distribution's estimates match its bars one by one, or none of them is taken: bars in
// another order or of another set are no bars of these estimates.
TEST(ChartIntervals, ADistributionsBarsTakeTheEstimatesOfTheirCategoriesOrNone) {
    ChartModel chart(QStringLiteral("Graph2"), 3, 0, 0, 100, 100);
    const double values[] = {120.5, 33.25, 7.0};
    chart.setPointCount(3);
    for (int p = 1; p <= 3; ++p) {
        chart.setCurrentPoint(p);
        chart.setValue(values[p - 1]);
    }
    auto estimates = [&](std::vector<double> v) {
        BarsReliability b;
        for (double e : v)
            b.bars.push_back(figure("region:x", e, e * 0.8, e * 1.25));
        return b;
    };
    struct Case {
        const char* what;
        BarsReliability bars;
        bool taken;
    };
    BarsReliability oneWithout = estimates({120.5, 33.25, 7.0});
    oneWithout.bars[1].low = kNaN;
    const Case cases[] = {
        {"the same bars", estimates({120.5, 33.25, 7.0}), true},
        {"to rounding", estimates({120.5 * (1 + 1e-12), 33.25, 7.0 - 1e-11}), true},
        {"one bar fewer", estimates({120.5, 33.25}), false},
        {"another order", estimates({33.25, 120.5, 7.0}), false},
        {"another value", estimates({120.5, 33.3, 7.0}), false},
    };
    for (const Case& c : cases) {
        const Bars bars = distributionIntervals(chart, c.bars);
        ASSERT_EQ(bars.size(), 3u) << c.what;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(bars[i].has_value(), c.taken) << c.what << " bar " << i;
            if (c.taken && bars[i]) {
                EXPECT_EQ(*bars[i], (ChartInterval{c.bars.bars[i].low, c.bars.bars[i].high}));
            }
        }
    }
    const Bars some = distributionIntervals(chart, oneWithout);
    EXPECT_TRUE(some[0] && !some[1] && some[2]);
}

} // namespace
