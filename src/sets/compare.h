#pragma once
// Stored sets side by side: the stored totals of several rows of `sets` and the figures the
// display derives from them, as one table of texts with a column per set.

#include "core/context.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <span>
#include <vector>

namespace kesta {

/// How many sets the compare window puts side by side at most.
inline constexpr int kCompareMax = 12;

/// The names of the stored sets, each name once, sorted alphabetically without regard to
/// letter case.
QStringList compareSetNames(const Context& ctx);

/// The table of the compare window: a row per figure, a text per set.
struct CompareTable {
    QStringList sets;        // the column headings: the names asked for, in that order
    QList<QStringList> rows; // row heading, then one text per set
};

/// Reads the stored sets named in `names` (bound as parameters) and formats their figures as
/// the display of a stored set does. A figure whose value or divisor is missing or zero, and
/// every figure of a name with no row, is the empty text.
CompareTable compareTable(const Context& ctx, const QStringList& names);

/// The table as tab-separated text: a heading line with the set names, then one line per row,
/// every line ended by "\r\n".
QString compareCopyText(const CompareTable& table);

/// The fuels the chart sets side by side (rows 2 to 6 of the grids), as the chart labels them.
QStringList compareFuels();

/// The measures the chart can show, by fuel.
std::span<const QString> compareMeasures();

/// The values of measure `m` for each set of the table (outer: set, inner: fuel), read back
/// from the table's texts; an empty text counts as 0.
std::vector<std::vector<double>> compareChartValues(const CompareTable& table, int m);

} // namespace kesta
