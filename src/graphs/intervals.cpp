/*
 * Works out which bars of `Graph1` and `Graph2` may carry a 95% interval and hands the chart
 * models one entry per point, point p at index p - 1. The free functions pair bars with figures
 * and leave an entry empty where the two disagree. ChartIntervals calls them after a draw, when
 * sampling errors land and on refresh(). A draw of `Graph2` records what it showed in m_fuelSplit
 * and m_drawn, and fillGraph2() works from that record, not from the lists as they stand later.
 * Distribution estimates arrive through m_runner after the draw, so they are matched to the bars
 * present at that moment.
 */
#include "graphs/intervals.h"

#include "core/numfmt.h"
#include "graphs/comparison.h"
#include "graphs/distribution.h"
#include "survey/estimate.h"

#include <cmath>

namespace kesta {
namespace {

using Intervals = std::vector<std::optional<ChartInterval>>;

// A figure without an id, or with a bound that is infinite or not a number, gives no interval, so
// only finite bounds reach a chart.
std::optional<ChartInterval> intervalOf(const Figure& f) {
    if (f.id.isEmpty() || !std::isfinite(f.low) || !std::isfinite(f.high))
        return std::nullopt;
    return ChartInterval{f.low, f.high};
}

/// The figure of a grid cell (row and column from 1); nullptr where the grid shows none.
const Figure* gridFigure(const Reliability& r, int grid, int row, int col) {
    // These tests must come before the casts and the "- 1" below: a negative row would turn into a
    // huge index, and row 0 would read before the first.
    if (grid < 0 || grid > 2 || row < 1 || col < 1)
        return nullptr;
    const auto& g = r.grids[static_cast<size_t>(grid)];
    // The column is checked against its own row, so rows of different lengths are fine.
    if (static_cast<size_t>(row) > g.size() || static_cast<size_t>(col) > g[row - 1].size())
        return nullptr;
    return &g[row - 1][col - 1];
}

/// Whether a bar shows its figure: the figure as the grid writes it (two decimals).
bool showsFigure(double bar, const Figure& f) {
    // Half a unit of the second decimal, plus slack for floating point: a bar of 12.35 accepts an
    // estimate of 12.346 and refuses 12.36.
    return std::abs(f.estimate - bar) <= 0.005 + 1e-9 * std::abs(bar);
}

/// Whether a distribution's bar and the estimate of its category are one figure, to rounding.
bool sameFigure(double bar, double estimate) {
    // Relative for large bars, absolute below 1: a bar of 2,000,000 tolerates a difference of 2, a
    // bar of 0.5 one of 0.000001. An estimate that is not a number never matches.
    return std::abs(estimate - bar) <= 1e-6 * std::max(1.0, std::abs(bar));
}

} // namespace

Intervals comparisonIntervals(const MainState& st, const Reliability* shown) {
    const ChartModel& g = st.chart(ChartId::Graph1);
    Intervals out(static_cast<size_t>(std::max(0, g.pointCount())));
    const GridColumn column = comparisonCaseColumn(comparisonMeasure(st));
    if (!shown || column.grid < 0)
        return out;
    // Points 1 to 8 are each fuel's base bar, then its case bar.
    for (int fuel = 0; fuel < 4; ++fuel) {
        // Fuel 0 is point 2 and grid row 2, fuel 3 is point 8 and grid row 5; the odd points keep
        // their empty entries.
        const int point = 2 * fuel + 2;
        if (point > g.pointCount())
            break;
        const Figure* f = gridFigure(*shown, column.grid, fuel + 2, column.col);
        if (f && showsFigure(g.value(1, point), *f))
            out[static_cast<size_t>(point - 1)] = intervalOf(*f);
    }
    return out;
}

Intervals fuelSplitIntervals(const ChartModel& chart, const Reliability* shown) {
    Intervals out(static_cast<size_t>(std::max(0, chart.pointCount())));
    if (!shown)
        return out;
    // Bar p reads row p + 1 of grid 0, so bars 1 to 4 take rows 2 to 5; further points stay empty.
    for (int p = 1; p <= chart.pointCount() && p <= 4; ++p) {
        const Figure* f = gridFigure(*shown, 0, p + 1, kFuelSplitColumn);
        if (f && showsFigure(chart.value(1, p), *f))
            out[static_cast<size_t>(p - 1)] = intervalOf(*f);
    }
    return out;
}

Intervals distributionIntervals(const ChartModel& chart, const BarsReliability& bars) {
    const int points = std::max(0, chart.pointCount());
    Intervals out(static_cast<size_t>(points));
    if (static_cast<int>(bars.bars.size()) != points)
        return out;
    // One bar that differs voids the whole list: the estimates then belong to other bars, and a
    // chance match among the rest would mislead.
    for (int p = 1; p <= points; ++p)
        if (!sameFigure(chart.value(1, p), bars.bars[static_cast<size_t>(p - 1)].estimate))
            return Intervals(static_cast<size_t>(points));
    for (int p = 1; p <= points; ++p)
        out[static_cast<size_t>(p - 1)] = intervalOf(bars.bars[static_cast<size_t>(p - 1)]);
    return out;
}

ChartIntervals::ChartIntervals(Context& ctx, IntervalSources sources, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_sources(std::move(sources)) {
    MainState& st = ctx.st;
    connect(&st, &MainState::showIntervalsChanged, this, &ChartIntervals::refresh);
    connect(&st.chart(ChartId::Graph1), &ChartModel::drawn, this, &ChartIntervals::fillComparison);
    connect(&st.chart(ChartId::Graph2), &ChartModel::drawn, this, [this] {
        // What the draw showed, as the graph selector chose it.
        const MainState& s = m_ctx.st;
        static const char* const kinds[] = {"pba", "region", "vintage"};
        const int type = s.combo(0).selected;
        const Combo& measures = s.combo(2);
        m_fuelSplit = type == 1;
        m_drawn.reset();
        // Types 2 to 4 index kinds from 0, so type 3 is "region". For other types, or with no
        // measure selected, m_drawn stays empty.
        if (type >= 2 && type <= 4 && measures.selected >= 0 &&
            measures.selected < measures.entries.size()) {
            Distribution d{
                QLatin1String(kinds[type - 2]), measures.entries.at(measures.selected), {}};
            silent([&] { d.parts = clauseParts(s.boxes); });
            m_drawn = std::move(d);
        }
        fillGraph2();
    });
    // Only the comparison and the fuel split read the shown set's figures, so a distribution is
    // not estimated again here.
    connect(&st, &MainState::reliabilityChanged, this, [this] {
        fillComparison();
        if (m_fuelSplit)
            fillGraph2();
    });
}

void ChartIntervals::refresh() {
    const bool on = m_ctx.st.showIntervals();
    for (ChartId id : {ChartId::Graph1, ChartId::Graph2, ChartId::timegraph})
        m_ctx.st.chart(id).setIntervalsShown(on);
    fillComparison();
    fillGraph2();
}

void ChartIntervals::fillComparison() {
    ChartModel& g = m_ctx.st.chart(ChartId::Graph1);
    if (!m_ctx.st.showIntervals()) {
        g.setIntervals({});
        return;
    }
    g.setIntervals(comparisonIntervals(m_ctx.st, m_sources.shownFigures()));
}

void ChartIntervals::fillGraph2() {
    ChartModel& g = m_ctx.st.chart(ChartId::Graph2);
    // Cancelling comes before every return below, so a request for an earlier draw is withdrawn
    // even when this one needs no estimates.
    m_runner.cancel();
    if (!m_ctx.st.showIntervals() || (!m_fuelSplit && !m_drawn)) {
        g.setIntervals({});
        return;
    }
    if (m_fuelSplit) {
        g.setIntervals(fuelSplitIntervals(g, m_sources.shownFigures()));
        return;
    }
    // The bars have no intervals until their estimates land, or at all while the store is not
    // loaded (refresh() follows its load).
    g.setIntervals(Intervals(static_cast<size_t>(std::max(0, g.pointCount()))));
    const SurveyData survey = m_sources.survey();
    if (!survey.store || !survey.bitmaps)
        return;
    // The work holds its own copies of the survey data and of m_drawn, because the next draw may
    // replace m_drawn while it runs.
    m_runner.request(
        [survey, d = *m_drawn](const std::stop_token& stop) {
            std::optional<BarsReliability> out;
            // Criteria that make no valid clause have no bars to estimate.
            if (const std::optional<RecordSet> domain = survey.bitmaps->select(d.parts)) {
                WorkOptions options;
                options.stop = stop;
                out = distributionReliability(*survey.store, *domain, d.kind, d.entry, options);
            }
            return out;
        },
        [this](std::optional<BarsReliability> bars) {
            // The option is tested again because it may have been switched off since the request.
            ChartModel& chart = m_ctx.st.chart(ChartId::Graph2);
            if (bars && m_ctx.st.showIntervals())
                chart.setIntervals(distributionIntervals(chart, *bars));
        });
}

} // namespace kesta
