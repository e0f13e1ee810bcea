#pragma once
// The reliability of the set on screen: estimated once after a set has been shown (by Show New
// Set or by displaying a stored set) and kept in the window state for the shading of the cells,
// their tooltips, the reliability window and the export.

#include "core/context.h"
#include "results/reliability.h"

#include <QObject>
#include <QString>
#include <vector>

namespace kesta {

/// Watches the panel and the grids. Whenever their texts change it estimates the sampling errors
/// of the set on screen from the criteria boxes as they are then, once, when control is back in
/// the event loop and no routine holds the hourglass, so that the results show first and a
/// routine that writes many cells costs one estimate. A failing estimate leaves the shading off.
class Shading final : public QObject {
    Q_OBJECT
public:
    explicit Shading(Context& ctx, QObject* parent = nullptr);

    /// Whether texts have changed since the last estimate.
    bool pending() const { return m_dirty; }
    /// Runs a pending estimate now.
    void flush();
    /// Estimates the set on screen now (none when the grids name no set).
    void recompute();
    /// How many estimates have run (for tests).
    int runs() const { return m_runs; }

private:
    void touch();
    void schedule();

    Context& m_ctx;
    bool m_dirty = false;
    bool m_queued = false;
    int m_runs = 0;
};

/// The figure behind a value cell; nullptr for the headings and for cells that show nothing
/// (row 1 of the expenditures grid).
const Figure* cellFigure(const Reliability& r, int grid, int row, int col);
/// The figure behind a panel box; nullptr for `bldcount`, which is a count and no estimate.
const Figure* panelFigure(const Reliability& r, PanelBox b);
/// 0 reliable, 1 RSE from 25 to 50 %, 2 RSE over 50 %; 0 for the headings.
int cellFlag(const Reliability& r, int grid, int row, int col);

/// A number for people: grouped thousands, about four significant digits, "n/a" for NaN.
QString readableNumber(double v);
/// An RSE in percent with one decimal ("1.3%"), "n/a" for NaN.
QString readablePercent(double v);
/// The tooltip of a figure: estimate, SE, RSE, 95% interval, surveyed buildings, design effect.
QString figureTip(const Figure& f);
/// What the figures rest on, in one short sentence; empty for the full design.
QString designNote(const DesignNote& d);

/// The name of panel figure `i` (in the order of Reliability::panel) in the reliability table.
QString panelFigureName(int i);

/// One line of the reliability table: the figure's name and its figure.
struct ReliabilityRow {
    QString name;
    Figure figure;
};

/// Every figure of the set on screen: the panel, then the grids row by row. Grid figures are
/// named by the grid's tab caption, row heading and column heading.
std::vector<ReliabilityRow> reliabilityRows(const MainState& st, const Reliability& r);

/// The column headings of the reliability table.
QStringList reliabilityHeadings();
/// The cells of one row, as the reliability window shows them.
QStringList reliabilityCells(const ReliabilityRow& row);

/// The table as tab-separated text: a heading row, then one line per figure, every line ended
/// by `lineBreak`. Numbers are plain (no grouping) so that a spreadsheet reads them.
QString reliabilityText(const MainState& st, const Reliability& r, const QString& lineBreak);

} // namespace kesta
