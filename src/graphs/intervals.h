#pragma once
// The 95% intervals of the bars of the fuel comparison and of the distribution charts, as the
// View menu's "Show &Intervals" draws them. A bar that shows a figure of the set on screen (a
// case bar of the comparison, a bar of the fuel split) takes that figure's interval from the
// sampling errors of the set shown; a distribution's bars are domains of their own, one
// estimate per category over the whole design, worked out on the column store off the window's
// thread. A base bar, whose values are the built-in or "Set &Base" figures, has none.

#include "core/context.h"
#include "core/runner.h"
#include "criteria/composer.h"
#include "survey/figures.h"
#include "survey/loaded.h"

#include <QObject>
#include <functional>
#include <optional>
#include <vector>

namespace kesta {

/// Where the intervals come from.
struct IntervalSources {
    /// The sampling errors of the set the panel and grids show; null while none are known.
    std::function<const Reliability*()> shownFigures;
    /// The column store and its box bitmaps; null while they are not loaded.
    std::function<SurveyData()> survey;
};

/// The intervals of the comparison's bars (`Graph1`): the case bars' from the figures of the
/// grid column the measure reads, none for the base bars. A bar whose value is not its figure's
/// (the figures of another set, not yet replaced) has none.
std::vector<std::optional<ChartInterval>> comparisonIntervals(const MainState& st,
                                                              const Reliability* shown);
/// The intervals of the fuel split's four bars from the figures of the consumption grid.
std::vector<std::optional<ChartInterval>> fuelSplitIntervals(const ChartModel& chart,
                                                             const Reliability* shown);
/// The intervals of a distribution chart's bars from the estimates of its categories, matched
/// bar by bar: none at all where the bars are not those of the estimates.
std::vector<std::optional<ChartInterval>> distributionIntervals(const ChartModel& chart,
                                                                const BarsReliability& bars);

/// Keeps the intervals of `Graph1` and `Graph2` with their bars while the option is on: after
/// every draw, when the sampling errors of the set shown land, and when refresh() is called
/// (the store has loaded). With the option off the charts hold none and nothing is worked out.
class ChartIntervals final : public QObject {
    Q_OBJECT
public:
    ChartIntervals(Context& ctx, IntervalSources sources, QObject* parent = nullptr);
    /// Works every chart's intervals out again.
    void refresh();
    Runner& runner() { return m_runner; }

private:
    void fillComparison();
    void fillGraph2();
    /// The distribution the last draw of `Graph2` showed; empty kind for the fuel split.
    struct Distribution {
        QString kind, entry;
        ClauseParts parts;
    };
    std::optional<Distribution> m_drawn;
    bool m_fuelSplit = false;
    Context& m_ctx;
    IntervalSources m_sources;
    Runner m_runner;
};

} // namespace kesta
