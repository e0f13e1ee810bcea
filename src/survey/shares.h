#pragma once
// The percentages of a two-way table of a total: each cell as a share of its row's margin (row
// percentages) and of its column's margin (column percentages), with their sampling errors. A
// row percentage is the ratio R = Y_rc / Y_r of two totals over the records of the row, whose
// variance is Taylor-linearised from the unit totals of (y_rc - R y_r) / Y_r over the whole
// design, as survey/variance.h does for every ratio; its interval is taken on the logit scale
// (survey/interval.h shareInterval), so that it stays within 0 and 100.

#include "survey/figures.h"
#include "survey/measures.h"
#include "survey/recordset.h"
#include "survey/store.h"
#include "survey/work.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kesta {

/// The shares of one table, in percent: (rows + 1) x (cols + 1) figures row by row, the last
/// row the column margins and the total, the last column the row margins. A share whose
/// denominator is 0 has a NaN estimate. The RSE is that of the share, `n` the records of the
/// cell, `df` that of the denominator's records, the flag as for every figure.
struct ShareTable {
    int rows = 0, cols = 0;
    std::vector<Figure> cells;
    const Figure& at(int r, int c) const { return cells[static_cast<size_t>(r * (cols + 1) + c)]; }
};

struct TableShares {
    ShareTable byRow;    // each cell over its row's margin: every row adds up to 100
    ShareTable byColumn; // each cell over its column's margin
};

/// The shares of the table of the total `measure` (a Measure without a denominator) over the
/// records of `domain`, each record in the row of its code in `rowCodes` and the column of its
/// code in `colCodes`, as crossTable() places them (a code not below `rows` or `cols` puts the
/// record in no cell). Throws Error for a ratio and for codes that do not fit the store,
/// Cancelled when options.stop is requested.
TableShares tableShares(const SurveyStore& store, const RecordSet& domain, const Measure& measure,
                        std::span<const std::uint8_t> rowCodes, int rows,
                        std::span<const std::uint8_t> colCodes, int cols,
                        const WorkOptions& options = {});

} // namespace kesta
