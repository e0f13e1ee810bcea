#pragma once
// The reliability of the set on screen: estimated once after a set has been shown (by Show New
// Set or by displaying a stored set) and kept in the window state for the shading of the cells,
// their tooltips, the reliability window and the export.

#include "core/context.h"
#include "core/runner.h"
#include "core/sheet.h"
#include "criteria/composer.h"
#include "survey/figures.h"

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace kesta {

class LoadedSurvey;

/// Estimates the sampling errors of the set on screen (MainState::shown()) whenever one is
/// announced, once, when control is back in the event loop and no routine holds the hourglass,
/// so that the results show first and a routine that shows a set twice (Show New Set, then the
/// display of its store) costs one estimate. The estimate runs off the window's thread on the
/// column store (setSurvey), waited for while it loads; where the store cannot be had there
/// are no figures. A newer set supersedes an estimate in flight, which is stopped; meanwhile
/// the state says it is estimating and shows no figures. A failing estimate leaves the shading
/// off.
class Shading final : public QObject, public Pending {
    Q_OBJECT
public:
    explicit Shading(Context& ctx, QObject* parent = nullptr);
    ~Shading() override;

    /// Where the figures come from: the column store of `survey` (not owned), waited for while
    /// it loads.
    void setSurvey(LoadedSurvey* survey);

    /// Whether a set was shown since the last estimate began, or an estimate has not yet
    /// landed.
    bool pending() const override;
    /// Starts a pending estimate now.
    void flush();
    /// Starts the estimate of the set on screen now (none when the grids name no set).
    void recompute();
    /// How many estimates have been started (for tests).
    int runs() const { return m_runs; }
    Runner& runner() { return m_runner; }

private:
    struct Request {
        QString clause;
        ClauseParts parts;
    };
    void touch();
    void schedule();
    void start(const Request& r);
    void landed(const QString& clause, std::shared_ptr<const Reliability> r);
    void syncEstimating();

    Context& m_ctx;
    LoadedSurvey* m_survey = nullptr;
    Runner m_runner;
    std::optional<Request> m_waiting; // for the store to load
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
/// Why a figure or a difference with `df` degrees of freedom has no 95% interval: "the set
/// lies in one sampling unit" below one degree of freedom, else the empty text.
QString noIntervalReason(int df);
/// A figure's 95% interval in words: "387.6 to 2,081", or "-" where there is none, followed by
/// the reason in parentheses where there is one.
QString intervalText(const Figure& f);
/// What a figure's flag says: "RSE 25-50%", "RSE over 50%: use with caution", for a set inside
/// one sampling unit (flagged whatever its RSE) "Use with caution: " and the reason; empty for
/// a figure not flagged.
QString flagText(const Figure& f);
/// The tooltip of a figure: estimate, SE, RSE, 95% interval ("-" where there is none, with the
/// reason where there is one), surveyed buildings (`withReporting`: and those of them reporting
/// a non-zero value, "(753 reporting)"), design effect.
QString figureTip(const Figure& f, bool withReporting = false);
/// What the figures rest on, in one short sentence; empty for the full design.
QString designNote(const DesignNote& d);

/// The name of panel figure `i` (in the order of Reliability::panel) in the reliability table.
QString panelFigureName(int i);

/// One line of the reliability table: the figure's name and its figure.
struct ReliabilityRow {
    QString name;
    Figure figure;
    Fmt format = Fmt::Two; // the panel's or the grid's format of the figure
};

/// Every figure of the set on screen: the panel, then the grids row by row. Grid figures are
/// named in words with their units (results/topics.h).
std::vector<ReliabilityRow> reliabilityRows(const Reliability& r);

/// The column headings of the reliability table.
QStringList reliabilityHeadings();
/// The cells of one row, as the reliability window shows them: the estimate, its SE and the
/// ends of its interval in the figure's format (a whole number's SE with one decimal), an
/// interval's ends "-" where the figure has none, the counts grouped.
QStringList reliabilityCells(const ReliabilityRow& row);

/// The table as cells: a heading row, then one line per figure. The text of a number is plain
/// (no grouping, six to eight significant digits) so that a spreadsheet reads it; the workbook
/// keeps it at full precision in the format the window shows it in, the row shaded as there.
Sheet reliabilitySheet(const Reliability& r);
/// The text of reliabilitySheet(), every line ended by `lineBreak`.
QString reliabilityText(const Reliability& r, const QString& lineBreak);
/// The texts of the save dialog of the reliability window's "Export...".
User::SaveRequest reliabilitySaveRequest();

} // namespace kesta
