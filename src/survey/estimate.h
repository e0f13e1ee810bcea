#pragma once
// Estimates on the column store: the reliability of the results panel and the grids, the bars
// of a distribution, two-way tables, and the live count of a clause. Each is one pass over the
// domain's records into sums per sample unit; totals, ratios, variances and design effects are
// then the arithmetic of survey/variance.h, the same as the SQL estimator's
// (tests/support/sql_estimator.h), whose figures these equal to rounding.
//
// A domain is a RecordSet of the store's records, usually BoxBitmaps::select() of the criteria
// on screen. Every function only reads the store and the domain and may run on any thread, any
// number at once. Long ones take WorkOptions: they check the stop token between chunks of
// records (throwing Cancelled) and may use several threads; their sums are added per unit and
// then in a fixed order, so results do not depend on the number of threads.

#include "survey/figures.h"
#include "survey/measures.h"
#include "survey/recordset.h"
#include "survey/store.h"
#include "survey/work.h"

#include <QStringView>
#include <cstdint>
#include <span>
#include <vector>

namespace kesta {

/// The sampling errors of the panel and the three grids for the records of `domain`, as
/// estimateReliability(Database, clause) gives them for the clause that selects them.
Reliability estimateReliability(const SurveyStore& store, const RecordSet& domain,
                                const WorkOptions& options = {});

/// The bars of a distribution chart for the records of `domain`, as
/// distributionReliability(Database, ...) gives them: kind "pba", "region" or "vintage" in the
/// measure of the entry `measureEntry`, one bar per value of the grouped column with records in
/// the domain, in SQLite's order of the values; kind "fuel" gives the four bars of the fuel
/// split. Throws Error for an unknown kind or measure, and for a grouped column the store could
/// not read.
BarsReliability distributionReliability(const SurveyStore& store, const RecordSet& domain,
                                        const QString& kind, const QString& measureEntry,
                                        const WorkOptions& options = {});

/// What the status bar counts for a clause.
struct LiveCount {
    std::size_t records = 0; // records of the domain; 0 where the panel's count is Null
    double surveyed = 0;     // the sum of `n`, as the panel's `bldcount` shows it
    double weighted = 0;     // the sum of `adjwt5`: estimated buildings
};

LiveCount liveCount(const SurveyStore& store, const RecordSet& domain);

/// One cell, margin or total of a two-way table: a domain of its own, estimated over the whole
/// design.
struct CellEstimate {
    /// estimate, SE, RSE, 95% interval, design effect, n (the cell's records), reporting
    /// (those with a non-zero numerator; all of them for a count of buildings), df and the
    /// flag, as for every figure.
    Figure figure;
    std::size_t records = 0; // surveyed buildings (records) in the cell
    /// The degrees of freedom's inputs: sample units and strata holding records of the cell
    /// (in the approximate design each record is a unit of the one stratum).
    int units = 0;
    int strata = 0;
};

struct CrossTable {
    int rows = 0, cols = 0;
    std::vector<CellEstimate> cells;      // row by row: cells[row * cols + col]
    std::vector<CellEstimate> rowMargins; // per row, over all columns
    std::vector<CellEstimate> colMargins; // per column, over all rows
    CellEstimate total;                   // every record of the table
    DesignNote design;                    // single-unit strata holding records of the table
    const CellEstimate& cell(int row, int col) const {
        return cells[static_cast<size_t>(row * cols + col)];
    }
};

/// A two-way table of `measure` over the records of `domain`, each record in the row of its
/// code in `rowCodes` and the column of its code in `colCodes` (codes by record, as a
/// Classification's). A record whose row code is not below `rows` or whose column code is not
/// below `cols` is in no cell and no margin, but still in the design. Cells, margins and the
/// total come from one pass over the domain's records. Figure ids are "cell:R:C", "row:R",
/// "col:C" and "total".
CrossTable crossTable(const SurveyStore& store, const RecordSet& domain, const Measure& measure,
                      std::span<const std::uint8_t> rowCodes, int rows,
                      std::span<const std::uint8_t> colCodes, int cols,
                      const WorkOptions& options = {});
/// The same table by two classifications of the store, a row and a column per value.
CrossTable crossTable(const SurveyStore& store, const RecordSet& domain, const Measure& measure,
                      const Classification& rows, const Classification& cols,
                      const WorkOptions& options = {});

} // namespace kesta
