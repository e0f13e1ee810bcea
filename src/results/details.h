#pragma once
// The words of the figure details pane under the grids: one figure of the set on screen, a
// value cell of a grid or a box of the results panel, with its sampling error written as the
// cells' tooltips write it.

#include "core/state.h"
#include "survey/figures.h"

#include <QString>
#include <optional>
#include <vector>

namespace kesta {

/// Where a figure is shown: a box of the results panel or a cell of a grid.
struct FigurePlace {
    int grid = -1;        // 0 to 2; -1 for the panel
    int row = 0, col = 0; // the grid cell; for the panel, row is the PanelBox

    static FigurePlace panel(PanelBox b) { return {-1, static_cast<int>(b), 0}; }
    static FigurePlace cell(int grid, int row, int col) { return {grid, row, col}; }
    bool isPanel() const { return grid < 0; }
    bool operator==(const FigurePlace&) const = default;
};

/// One figure as the pane shows it. Every number is the text figureTip gives it.
struct FigureDetails {
    QString name; // as the reliability table names it: "Expenditures: Fuel Oil, Per Building ($)"
    QString
        words; // what it is, as the tooltip's first line: "Expenditure for fuel oil per building"
    /// The name in two lines that keep their width: "Expenditures: Fuel Oil" over
    /// "Per Building ($)"; a panel figure's name over its words.
    QString heading, subheading;
    QString estimate, se, rse, low, high, df, n, deff;
    QString interval;    // "387.6 to 2,081", or "-" and the reason where there is none
    QString reliability; // "RSE under 25%", "RSE 25-50%", "RSE over 50%: use with caution"
    int flag = 0;
    double estimateValue = 0, lowValue = 0, highValue = 0;
};

/// The figure behind `place`; nullptr for a heading, a cell that shows nothing and the count of
/// surveyed buildings.
const Figure* placedFigure(const Reliability& r, const FigurePlace& place);

/// The details of the figure at `place`, or nothing when there is no figure there.
std::optional<FigureDetails> figureDetails(const MainState& st, const Reliability& r,
                                           const FigurePlace& place);

/// One figure of the column of figures a place belongs to (the grid column, or the panel).
struct ColumnFigure {
    QString heading; // the row heading, or the panel figure's name
    double rse = 0;
    QString rseText; // as figureTip writes it
    int flag = 0;
    bool current = false; // the figure at the place itself
};

/// The figures of the column `place` belongs to, top to bottom: the value cells of its grid
/// column that hold a figure, or the figures of the panel; empty when the place holds none.
std::vector<ColumnFigure> columnFigures(const MainState& st, const Reliability& r,
                                        const FigurePlace& place);
/// What the column is called: the grid's tab caption and the column's heading, or "Results
/// panel".
QString columnName(const MainState& st, const FigurePlace& place);

/// What the pane says when it has no figure to show: a set without sampling errors, the count
/// of surveyed buildings, or a place that holds no figure.
QString detailsHint(const MainState& st, const FigurePlace& place);

} // namespace kesta
