#pragma once
// Tests of the difference between two domains' figures: is a set's figure different from a
// reference set's? Each difference's variance is Taylor-linearised over the whole design: every
// record carries the linearised value of the set's figure where it is in the set, less that of
// the reference's where it is in the reference, and these are summed per sample unit, so that
// sets that are nested or overlap (whose records, or units, they share) carry their covariance.
// The interval is Student's t with the degrees of freedom of the two sets together.
//
// One pass over the records of either set gathers every figure's sums per unit, in rowid order
// on the calling thread (about 30 ms for a million records), so the figures do not depend on
// how the work is cut; like the estimator (survey/estimate.h) it only reads the store and the
// domains and may run on any thread, any number at once.
//
//     const auto a = boxes->select(setCriteria), b = boxes->select(referenceCriteria);
//     if (a && b) {
//         const Differences d = estimateDifferences(*store, *a, *b, {stop});
//         if (const Difference* t = d.find(u"consumption:7:3"); t && t->tested())
//             ... t->diff, t->se, t->low, t->high, t->df, t->significant
//     }

#include "survey/figures.h"
#include "survey/measures.h"
#include "survey/recordset.h"
#include "survey/store.h"
#include "survey/work.h"

#include <QString>
#include <QStringView>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace kesta {

/// The test of one figure: the set's figure less the reference's, in the figure's own unit (its
/// scale factor applied, as Figure::estimate has it). "None" is NaN.
struct Difference {
    static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

    QString id, label; // the figure's, as the figures asked for name it
    int grid = -1;     // where it shows, as FigureDef places it: -1 the panel (row: its index
    int row = 0;       // in Reliability::panel), else the grid and its row and column from 1
    int col = 0;
    double estimate = kNone;  // the set's figure
    double reference = kNone; // the reference's figure
    double diff = kNone;      // estimate - reference
    double se = kNone;        // the standard error of the difference
    double low = kNone;       // the 95% interval of the difference, estimate +- t x SE; none
    double high = kNone;      // below one degree of freedom
    /// The difference in percent of the reference's figure, 100 x diff / reference, and its
    /// linearised standard error; none where the reference's figure is 0.
    double percent = kNone;
    double percentSe = kNone;
    int df = 0;               // units holding records of either set less the strata holding them
    bool significant = false; // the interval excludes 0 (at the 5% level)

    /// Whether there is a test: both figures exist and the difference has an interval.
    bool tested() const { return !std::isnan(low) && !std::isnan(high); }
};

/// The tests of every figure for one set against a reference set.
struct Differences {
    std::vector<Difference> figures; // in the order of the figures asked for
    std::size_t setRecords = 0, referenceRecords = 0, sharedRecords = 0;
    /// Sample units and strata holding records of either set, and the degrees of freedom of
    /// every difference: units less strata (0 when both sets lie in one unit).
    int units = 0, strata = 0, df = 0;
    /// The approximate design, and the strata of one unit holding records of either set (they
    /// add nothing to the variance).
    DesignNote design;

    /// The test of the figure with this id; nullptr when there is none.
    const Difference* find(QStringView id) const;
    /// The test of a grid's cell (grid 0 to 2, row and column from 1) or, with grid -1, of panel
    /// figure `row` (in the order of Reliability::panel); nullptr when there is none.
    const Difference* at(int grid, int row, int col = 0) const;
};

/// The tests of the panel's and the grids' figures (reliabilityFigures()) for the records of
/// `set` against those of `reference`. Either set may be empty (its figures are then 0 or
/// none), and the two may be the same, nested, overlapping or apart. Throws Error when a set is
/// not one of the store's records, and Cancelled when options.stop is requested.
Differences estimateDifferences(const SurveyStore& store, const RecordSet& set,
                                const RecordSet& reference, const WorkOptions& options = {});

/// The same for any figures, each a total or a ratio (a FigureDef's id, label, measure and
/// place are kept; a share's difference is still a difference, with a linear interval).
Differences estimateDifferences(const SurveyStore& store, const RecordSet& set,
                                const RecordSet& reference, std::span<const FigureDef> figures,
                                const WorkOptions& options = {});

} // namespace kesta
