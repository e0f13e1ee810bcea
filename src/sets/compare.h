#pragma once
// Stored sets side by side: the stored totals of several rows of `sets` and the figures the
// display derives from them, as one table of texts with a column per set, and the sheet the
// compare window shows: the table with each set's differences from a reference set.

#include "core/context.h"
#include "core/numfmt.h"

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
    /// The box states each set's stored criteria restore to; none for a name without a row.
    std::vector<std::optional<Criteria>> criteria;
};

/// Reads the stored sets named in `names` (bound as parameters) and formats their figures as
/// the display of a stored set does. Where `rows` gives a set's row (not -1), that row is read.
/// A figure whose value or divisor is missing or zero, and every figure of a set with no row,
/// is the empty text.
CompareTable compareTable(const Context& ctx, const QStringList& names,
                          const QList<qint64>& rows = {});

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
    /// By row and column: the sampling errors in words, where known (value columns only).
    std::vector<QStringList> tips;
};

/// The heading of a column of `kind` for the set `set`, its differences taken from `reference`.
QString compareHeading(CompareColumn kind, const QString& set, const QString& reference);

/// The sheet of `table` against `reference` (the first set when it names none of them).
/// `reliability` holds, by set, the sampling errors of its figures or null when they are not
/// known; a shorter list leaves the later sets unflagged.
CompareSheet compareSheet(const CompareTable& table, const QString& reference,
                          const std::vector<std::shared_ptr<const Reliability>>& reliability = {});

/// The sheet as tab-separated text: a heading line with the column headings, then one line per
/// row, every line ended by "\r\n".
QString compareCopyText(const CompareSheet& sheet);

/// The texts of the save dialog of the compare window's "Export...".
User::SaveRequest compareSaveRequest();
/// "Export...": asks for a file and writes the sheet to it, as a workbook when the name ends in
/// ".xlsx", else as the tab-separated text of the copy. A file that cannot be written is
/// reported and left as it was. Returns the file written, or the empty text.
QString exportCompare(Context& ctx, const CompareSheet& sheet);

/// The fuels the chart sets side by side (rows 2 to 6 of the grids), as the chart labels them.
QStringList compareFuels();

/// The measures the chart can show, by fuel.
std::span<const QString> compareMeasures();

/// The values of measure `m` for each set of the table (outer: set, inner: fuel), read back
/// from the table's texts; an empty text counts as 0.
std::vector<std::vector<double>> compareChartValues(const CompareTable& table, int m);

} // namespace kesta
