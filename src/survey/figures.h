#pragma once
// Sampling errors of shown figures, as plain values: what the column store's estimator
// (survey/estimate.h) returns.

#include <QString>
#include <array>
#include <vector>

namespace kesta {

/// One shown figure with its sampling error. The estimate, SE and interval carry the figure's
/// own scale factor; "none" is NaN (the RSE and design effect of a zero estimate, a ratio whose
/// divisor is 0). Estimates are the unrounded quotients of the unrounded sums, also where the
/// screen divides rounded figures (the panel's per-building and per-worker floorspace, the
/// lighting percentages).
struct Figure {
    QString id;    // stable key, "nbuildings", "consumption:2:1", "pba:02"
    QString label; // what the figure is, in words (for bars: the grouped column's value)
    double estimate = 0;
    double se = 0;
    double rse = 0;    // 100 x SE / estimate
    double low = 0;    // the 95% interval: Student's t with `df` degrees of freedom, on the log
    double high = 0;   // scale, so that it never reaches below zero, or for a share on the logit
                       // scale, so that it stays within its whole (survey/interval.h); NaN at
                       // both ends where there is none (below one degree of freedom)
    double deff = 0;   // design variance over the variance of a simple random sample of all records
    int n = 0;         // surveyed buildings (records) of the domain
    int reporting = 0; // of those, the buildings with a non-zero value of the figure's numerator
    int df = 1;   // degrees of freedom: units holding records of the domain less their strata, as
                  // computed (0 for a domain inside one unit)
    int flag = 0; // 0 reliable, 1 RSE from 25 to 50 %, 2 RSE over 50 % or no interval
};

/// What the figures of one evaluation rest on.
struct DesignNote {
    bool approximateDesign = false; // no design columns: one stratum, each record its own unit
    int singleUnitStrata = 0; // strata with records of the domain but one unit, left out of the
                              // variance (it is understated by their share)
};

/// The sampling errors of the results panel and the three grids.
struct Reliability {
    /// nbuildings, nworkers, floorspace, floorspaceperbld, floorspaceperworker (the surveyed
    /// count `bldcount` is no estimate and has no sampling error).
    std::vector<Figure> panel;
    /// [grid][row - 1][column - 1] for the value cells: 7 x 4 for consumption and expenditures,
    /// 5 x 3 for lighting. Row 1 of the expenditures grid, which shows nothing, holds Figures
    /// with an empty id.
    std::array<std::vector<std::vector<Figure>>, 3> grids;
    DesignNote design;
};

/// The sampling errors of one distribution chart's bars.
struct BarsReliability {
    std::vector<Figure> bars;
    DesignNote design;
};

} // namespace kesta
