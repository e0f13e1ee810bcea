#pragma once
// Stored sets side by side: the stored totals of several rows of `sets` and the figures the
// display derives from them, as one table of texts with a column per set, and the sheet the
// compare window shows: the table with each set's differences from a reference set. Where the
// column store has loaded, each set whose criteria can be read shows the store's estimates of
// its figures instead, and every difference from the reference is tested.

#include "core/context.h"
#include "core/numfmt.h"
#include "core/sheet.h"
#include "survey/difference.h"
#include "survey/loaded.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kesta {

struct Reliability; // survey/figures.h

/// How many sets the compare window puts side by side at most.
inline constexpr int kCompareMax = 12;

/// A stored set as the compare window lists it: its name and its row in `sets` (-1: found
/// by its name).
struct ListedSet {
    QString name;
    qint64 row = -1;
};

/// The stored sets that have a name, each row once, sorted alphabetically without regard to
/// letter case; rows of one name in the order they were stored.
std::vector<ListedSet> compareSetList(const Context& ctx);
/// The names of compareSetList(), in its order.
QStringList compareSetNames(const Context& ctx);

/// The sets the compare window opens with, as `listed` (the names it lists) spells them: the
/// set on screen (the selected entry of the sets list) and the base set (named by the caption
/// of the fuel comparison chart). A name matches exactly, else without regard to letter case,
/// as the program's lookups do; a base name the caption cut matches the first name it begins.
QStringList compareOpeningSets(const MainState& st, const QStringList& listed);

/// The table of the compare window: a row per figure, a text per set.
struct CompareTable {
    QStringList sets;        // the column headings: the names asked for, in that order
    QList<QStringList> rows; // row heading, then one text per set
    /// The figures before rounding, by row and set; missing where the text is empty.
    std::vector<std::vector<MaybeNumber>> values;
    /// The box states each set's stored criteria restore to; none for a name without a row, and
    /// for criteria that cannot be read whole or make no valid clause.
    std::vector<std::optional<Criteria>> criteria;
    /// By set: whether its figures are the column store's estimates (estimatedTable()) rather
    /// than those stored with it.
    std::vector<bool> estimated;
};

/// Reads the stored sets named in `names` (bound as parameters) and formats their figures as
/// the display of a stored set does. Where `rows` gives a set's row (not -1), that row is read.
/// A figure whose value or divisor is missing or zero, and every figure of a set with no row,
/// is the empty text.
CompareTable compareTable(const Context& ctx, const QStringList& names,
                          const QList<qint64>& rows = {});

/// The table with the figures of every set whose estimates are known (`estimates`, by set; null:
/// not known) taken from them at full precision, in the format the row shows (the lighting
/// grid's counts and floorspace as the grid formats them); the surveyed count, and every figure
/// of the other sets, stays as stored. A figure the estimates have no value for (a divisor of 0)
/// is the empty text.
CompareTable estimatedTable(const CompareTable& stored,
                            const std::vector<std::shared_ptr<const Reliability>>& estimates);

/// The index in `table.sets` of the set the differences are taken from: `reference`, or the
/// first set when it names none of them; -1 when there are no sets.
int compareReferenceIndex(const CompareTable& table, const QString& reference);

/// The column store and the box bitmaps the compare window's estimates and tests rest on: those
/// of `facts` once it has loaded them, else none. The one place the window gets them from.
SurveyData compareSurvey(const SurveyFacts* facts);

/// The tests of every set's figures against those of the set at `reference`, by set: null for
/// the reference itself and for a set without criteria (or all of them when the reference has
/// none), each set the records of its criteria on the store. Throws Cancelled when options.stop
/// is requested.
std::vector<std::shared_ptr<const Differences>>
compareTests(const SurveyData& survey, const std::vector<std::optional<Criteria>>& criteria,
             int reference, const WorkOptions& options = {});

/// What a column of the sheet holds.
enum class CompareColumn {
    Value,      // the set's figures
    Difference, // the set's figure less the reference's, in the figure's format
    Percent     // the difference in percent of the reference's figure, one decimal
};

/// The table as the compare window shows, copies and exports it: every set's figures, and
/// after each set but the reference its difference and percent difference from the reference.
struct CompareSheet {
    QStringList sets;
    QString reference;    // the set the differences are taken from; empty when there are no sets
    QStringList headings; // a heading per column
    std::vector<int> columnSet; // per column, the index of its set in `sets`
    std::vector<CompareColumn> kinds;
    QList<QStringList> rows; // row heading, then a text per column
    /// By row and column: 0 reliable or not known, 1 RSE from 25 to 50 %, 2 over 50 %; only
    /// value columns are ever flagged.
    std::vector<std::vector<int>> flags;
    /// By row and column: the cell's tooltip. A value cell says which figure it shows and, where
    /// known, its sampling error; a difference and its percent difference give the test.
    std::vector<QStringList> tips;
    /// By row and column: drawn bold (a difference significant at the 5% level, and its percent
    /// difference).
    std::vector<std::vector<bool>> bold;
    /// By row, an entry per set but the reference (in the order of `sets`): the test of its
    /// difference, in the unit the row shows; none where no test applies (the surveyed count, a
    /// set whose criteria cannot be read, a figure missing in either set, tests not yet known).
    std::vector<std::vector<std::optional<Difference>>> tests;
    /// By row, per set but the reference (in the order of `sets`): the standard error of its
    /// difference and whether it is significant ("yes" / "no"), as Copy and Export write them
    /// after its percent difference; empty where no test applies.
    std::vector<std::vector<std::pair<QString, QString>>> testTexts;
    /// By row and column: the cell as Copy and Export write it, its number at full precision in
    /// the format that shows it as the window does, its shading and weight; and per set but the
    /// reference the cells of the standard error of its difference and whether it is
    /// significant.
    std::vector<std::vector<SheetCell>> cells;
    std::vector<std::vector<std::pair<SheetCell, SheetCell>>> testCells;
    /// By row: its topic, an entry of compareTopics() (0 for none), and its heading within it
    /// ("Site Electricity" among the consumption per square foot).
    std::vector<int> topics;
    QStringList inTopic;
};

/// The entries of the "Show:" list: "All figures", then the topics of the figures
/// (results/topics.h) in their order.
QStringList compareTopics();
/// The entry the window opens on: the consumption per square foot.
int defaultCompareTopic();
/// The entry of compareTopics() of the chart's measure `m`, and the measure of an entry (-1 for
/// one the chart has none of).
int compareMeasureTopic(int m);
int compareTopicMeasure(int topic);
/// The sheet with only the rows of the entry `topic` of compareTopics(); entry 0, "All
/// figures", keeps every row.
CompareSheet compareTopicSheet(const CompareSheet& sheet, int topic);
/// What Copy and Export write of the sheet, as cells: a heading line with the column headings,
/// then one line per row; each percent difference followed by the columns "SE of Difference" and
/// "Significant".
Sheet compareCells(const CompareSheet& sheet);

/// The line under the table that explains the bold figures.
QString compareBoldNote();

/// The note naming the sets that show their figures as stored for want of criteria that can be
/// read; empty when there are none.
QString compareStoredNote(const CompareTable& table);

/// The heading of a column of `kind` for the set `set`, its differences taken from `reference`.
QString compareHeading(CompareColumn kind, const QString& set, const QString& reference);

/// The sheet of `table` against `reference` (the first set when it names none of them).
/// `reliability` holds, by set, the sampling errors of its figures or null when they are not
/// known; a shorter list leaves the later sets unflagged. `tests` holds, by set, its tests
/// against this reference (compareTests()), or null. With `withhold`, a figure with an RSE over
/// 50% or fewer than 20 surveyed buildings shows "Q", and so do its differences, on the screen
/// and in the copy; the tests keep their numbers.
CompareSheet compareSheet(const CompareTable& table, const QString& reference,
                          const std::vector<std::shared_ptr<const Reliability>>& reliability = {},
                          const std::vector<std::shared_ptr<const Differences>>& tests = {},
                          bool withhold = false);

/// The tooltip of a difference and its percent difference: the difference from `reference`, its
/// standard error, its 95% interval and degrees of freedom, and "significant at the 5% level"
/// or "not significant".
QString differenceTip(const Difference& d, const QString& reference);

/// The sheet as tab-separated text: a heading line with the column headings, then one line per
/// row, every line ended by "\r\n"; each percent difference is followed by the columns "SE of
/// Difference" and "Significant".
QString compareCopyText(const CompareSheet& sheet);

/// The texts of the save dialog of the compare window's "Export...".
User::SaveRequest compareSaveRequest();
/// "Export...": asks for a file and writes the sheet's cells (compareCells()) to it, as a
/// workbook when the name ends in ".xlsx", else as the tab-separated text of the copy. A file that
/// cannot be written is reported and left as it was. Returns the file written, or the empty text.
QString exportCompare(Context& ctx, const CompareSheet& sheet);

/// The fuels the chart sets side by side (rows 2 to 6 of the grids), as the chart labels them.
QStringList compareFuels();

/// The measures the chart can show, by fuel.
std::span<const QString> compareMeasures();

/// The values of measure `m` for each set of the table (outer: set, inner: fuel), unrounded; a
/// figure without a value counts as 0.
std::vector<std::vector<double>> compareChartValues(const CompareTable& table, int m);

} // namespace kesta
