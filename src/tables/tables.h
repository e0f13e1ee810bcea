#pragma once
// Two-way tables: any figure of the panel and the grids for the buildings of a set, classified
// by one characteristic in the rows and another in the columns, every cell with its sampling
// error. The table runs on the column store (survey/estimate.h): the set's records are the
// bitmap of its criteria, each cell and margin a domain of its own over the whole design, all
// of them from one pass over the set's records.
//
//     const TableSurvey survey = tableSurvey(ctx.databasePath(), {stop});   // off the window
//     const TwoWayTable t = twoWayTable(survey, boxes, {1, 3, defaultTableMeasure()}, {stop});
//     tableCellText(t, r, c);                  // as the grids format the figure
//     tableText(t);                            // what Copy and Export write

#include "core/context.h"
#include "core/numfmt.h"
#include "core/sheet.h"
#include "core/smallsets.h"
#include "survey/bitmaps.h"
#include "survey/estimate.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace kesta {

/// What rows or columns are classified by: the boxes of a criteria group (a record in the
/// category of the first box that selects it, so that a category holds what ticking its box
/// selects), a classification of the store, or nothing (one category: the whole set).
struct TableDimension {
    QString caption; // "Principal Activity"
    enum class Kind { None, Boxes, Classification } kind = Kind::None;
    G group = G::PBA;       // Boxes: the group whose boxes 1 to last are the categories
    QString classification; // Classification: its name in the store ("mainheat")
};

/// The dimensions the table offers, "(none)" first.
std::span<const TableDimension> tableDimensions();

/// A figure the table can show: one of the results panel or of a grid.
struct TableMeasure {
    QString caption; // "Consumption: Total Main Fuels (thousand Btu per sq ft)"
    Measure measure;
    Fmt format;          // the format of the panel box or grid cell that shows the figure
    bool tenths = false; // rounded to tenths before formatting, as the panel's building count
    /// Not -1: the cells are medians of this per-building figure (an index into
    /// percentileMeasures()) weighted by buildings, each with its Woodruff interval and half
    /// its width over t as its SE, instead of `measure`.
    int median = -1;
    int topic = 0; // its group in the list: an index into tableMeasureTopics()
    QString unit;  // "thousand Btu per sq ft"
    /// Whether the figure is a total, whose cells add up to their margins: the table can then
    /// show each cell as a percentage of its row or its column.
    bool total() const { return median < 0 && !measure.den; }
};

/// The panel's figures, then the grids' value cells row by row (the expenditures grid's empty
/// first row left out), named in words with their units (results/topics.h); then "Median: "
/// and each per-building figure of the percentiles. Indices never move: an entry added later
/// goes last.
std::span<const TableMeasure> tableMeasures();
/// The groups of the measure list, in their order: the topics of the panel's and the grids'
/// figures, then the medians.
QStringList tableMeasureTopics();
/// The indices of tableMeasures() in the order the list shows them: by topic, in their own order
/// within a topic.
std::vector<int> tableMeasureOrder();
/// What the table shows in its cells.
enum class TableShow {
    Estimates,
    StandardErrors,
    Rse,
    Intervals,
    Surveyed,
    RowPercent,    // of a total: each cell as a percentage of its row's margin
    ColumnPercent, // of a total: each cell as a percentage of its column's margin
};
inline constexpr int kTableShows = 7;
/// The entries of the "Show:" list, in the order of TableShow.
QStringList tableShowCaptions();
/// Whether `show` applies to measure `m`: the percentages only to totals.
bool tableShowApplies(TableShow show, int m);

/// Energy per square foot of all main fuels: what a table shows first.
int defaultTableMeasure();

/// The choices of a table: indices into tableDimensions() and tableMeasures().
struct TableChoice {
    int row = 1;
    int col = 3;
    int measure = 0;
    bool operator==(const TableChoice&) const = default;
};
/// Principal activity by census region in energy per square foot.
TableChoice defaultTableChoice();

/// The caption of the category of the records that no box of a dimension selects (a Null or a
/// value the criteria do not name); shown only when the set has such records.
QString unclassifiedCaption();
/// The caption of the margins.
QString marginCaption();

/// Each record's category under one dimension: 0 to labels.size() - 1.
struct DimensionCodes {
    QStringList labels;
    std::vector<std::uint8_t> codes; // by record
};

/// The codes of dimension `d` (an index into tableDimensions()). Records no box selects get
/// the last category, unclassifiedCaption(), which a box dimension has when the table has such
/// records. Throws Error when the survey table cannot give the dimension at all.
DimensionCodes dimensionCodes(const SurveyStore& store, const BoxBitmaps& bitmaps, int d);

/// The column store and box bitmaps a table runs on, with the codes of each dimension worked
/// out on first use. Any number of threads may use one at once.
class TableSurvey final {
public:
    TableSurvey(std::shared_ptr<const SurveyStore> store,
                std::shared_ptr<const BoxBitmaps> bitmaps);
    const SurveyStore& store() const { return *m_store; }
    const BoxBitmaps& bitmaps() const { return *m_bitmaps; }
    /// The codes of dimension `d`; throws as dimensionCodes does.
    std::shared_ptr<const DimensionCodes> codes(int d) const;

private:
    std::shared_ptr<const SurveyStore> m_store;
    std::shared_ptr<const BoxBitmaps> m_bitmaps;
    mutable std::mutex m_mutex;
    mutable std::vector<std::shared_ptr<const DimensionCodes>> m_codes;
};

/// The survey of the database at `path`, read on the first call for that path and kept while
/// the program runs; a failed or cancelled read is tried again on the next call. The one place
/// the tables get their survey from. Throws Error as SurveyStore::load and BoxBitmaps::build do
/// (Cancelled when options.stop is requested during a read).
std::shared_ptr<const TableSurvey> tableSurvey(const QString& path,
                                               const WorkOptions& options = {});

/// A table of one measure over a set: the categories of the row and column dimensions that hold
/// buildings of the set, the margins last.
struct TwoWayTable {
    TableChoice choice;
    QString set;       // which set the table is of, in words
    QString criteria;  // the criteria text of the set (export/text.h)
    bool valid = true; // false: the criteria make no valid clause, and the table is empty
    QStringList rows;  // row captions, marginCaption() last
    QStringList cols;  // column captions, marginCaption() last
    std::vector<CellEstimate> cells; // rows.size() x cols.size(), row by row
    /// Of a total, each cell as a percentage of its row's margin and of its column's margin,
    /// laid out as `cells`; empty for other measures.
    std::vector<Figure> rowShares, colShares;
    DesignNote design;

    const CellEstimate& at(int r, int c) const {
        return cells[static_cast<size_t>(r * cols.size() + c)];
    }
    const TableMeasure& measure() const { return tableMeasures()[choice.measure]; }
};

/// The table of `choice` over the records the composer's clause for `boxes` selects. Throws
/// Error for a choice out of range or a dimension the survey cannot give, Cancelled when
/// options.stop is requested.
TwoWayTable twoWayTable(const TableSurvey& survey, const Criteria& boxes, const TableChoice& choice,
                        const WorkOptions& options = {});

/// The cell as the grids format its figure; empty for a cell without buildings or without a
/// figure (a ratio whose divisor is 0). With `withhold`, a withheld figure is "Q".
QString tableCellText(const TwoWayTable& t, int r, int c, bool withhold = false);
/// Whether the cell's figure is withheld where unreliable figures are: it shows a figure with
/// an RSE over 50% or of fewer than 20 surveyed buildings.
bool tableCellWithheld(const TwoWayTable& t, int r, int c);
/// The estimate, SE, RSE and the ends of the 95% interval of a cell; NaN where the cell shows no
/// figure (and the ends where it has no interval).
double tableCellValue(const TwoWayTable& t, int r, int c);
double tableCellSe(const TwoWayTable& t, int r, int c);
double tableCellLow(const TwoWayTable& t, int r, int c);
double tableCellHigh(const TwoWayTable& t, int r, int c);
/// 0 reliable, 1 RSE from 25 to 50 %, 2 RSE over 50 %, as the grids shade; 0 for an empty cell.
int tableCellFlag(const TwoWayTable& t, int r, int c);
/// Whether the cell rests on buildings, but fewer than kFewSurveyed of them.
bool tableCellFew(const TwoWayTable& t, int r, int c);
/// The tooltip of a cell: what it is, estimate, SE, RSE, 95% interval, surveyed buildings and
/// those of them reporting a non-zero value; with `withhold`, why a withheld figure shows "Q".
QString tableCellTip(const TwoWayTable& t, int r, int c, bool withhold = false);

/// The cell's percentage of its row (RowPercent) or column (ColumnPercent); nullptr for other
/// shows and where the table has none.
const Figure* tableCellShare(const TwoWayTable& t, int r, int c, TableShow show);
/// The cell as `show` shows it: the estimate as tableCellText, its SE in the figure's format
/// (a whole number taking one decimal), its RSE with one decimal, its interval "LOW - HIGH", its
/// surveyed buildings grouped, or its percentage with one decimal. Empty where the cell has
/// nothing to show. With `withhold`, a withheld estimate, SE, interval or percentage is "Q"; the
/// RSE and the surveyed buildings, which say why, stay.
QString tableShownText(const TwoWayTable& t, int r, int c, TableShow show, bool withhold = false);
/// The shading of the cell as `show` shows it: that of its estimate, of its percentage, and
/// none for the surveyed buildings.
int tableShownFlag(const TwoWayTable& t, int r, int c, TableShow show);
/// Whether what `show` shows of the cell is withheld.
bool tableShownWithheld(const TwoWayTable& t, int r, int c, TableShow show);
/// The tooltip of a cell as `show` shows it: tableCellTip, and for a percentage what it is of,
/// its SE, RSE and interval.
QString tableShownTip(const TwoWayTable& t, int r, int c, TableShow show, bool withhold = false);

/// The title of a table: "MEASURE by ROWS and COLUMNS" (or "by ROWS" for one way).
QString tableTitle(const TwoWayTable& t);
/// The line that explains the shading and the mark.
QString tableLegend();
/// What a "Q" stands for, where unreliable figures are withheld.
QString tableWithheldLegend();

/// What Copy puts on the clipboard and Export writes, as cells: the title and the set, the
/// criteria text, then four blocks (the estimates, their standard errors, their RSEs in percent
/// and the surveyed buildings) and for a total two more (the row and the column percentages),
/// each a title line and one line per table row with a heading line first, every field followed
/// by a tab. Numbers keep their full precision, shaded figures their shading, and figures of few
/// surveyed buildings their mark "*" in the workbook's format. With `withhold`, the estimate,
/// standard error and percentage of a withheld figure are "Q", and the last line says so.
Sheet tableSheet(const TwoWayTable& t, bool withhold = false);
/// The text of tableSheet(), lines broken as the grid sections of the export are.
QString tableText(const TwoWayTable& t, bool withhold = false);

/// A table drawn as grouped bars: a group per row category, a bar per column category (the
/// margins left out where a dimension has categories), each with its 95% interval.
struct TableChart {
    QString title;
    QString unit;                               // the value axis's title
    Fmt format = Fmt::Two;                      // the figures' format
    QStringList groups;                         // row captions
    QStringList series;                         // column captions
    std::vector<std::vector<double>> values;    // by series, then group; NaN: no bar
    std::vector<std::vector<double>> low, high; // NaN: no interval
};
/// The chart of the estimates of `t`; with `withhold` a withheld figure has no bar.
TableChart tableChart(const TwoWayTable& t, bool withhold = false);

/// The texts of the save dialog of the table's "Export...".
User::SaveRequest tableSaveRequest();
/// "Export...": asks for a file and writes tableSheet() to it, as a workbook when the name ends
/// in ".xlsx", else as its tab-separated text. A file that cannot be written is reported and left
/// as it was. Returns the file written, or the empty text.
QString exportTwoWayTable(Context& ctx, const TwoWayTable& t, bool withhold = false);

} // namespace kesta
