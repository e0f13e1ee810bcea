#pragma once
// The design-based variance of a figure from a domain's sums. The sample is stratified and
// clustered in primary sampling units drawn with replacement within strata; the weighted
// columns already hold each building's value times its weight. Variances are Taylor-linearised:
// a total's from the unit totals of the domain's weighted values, a ratio R = Y / X's from the
// unit totals of (y - R x) / X. A domain is estimated over the whole design: units without
// records of the domain count with a total of 0. Whoever gathers the sums (SQL grouped by unit,
// or a pass over the column store) hands them here, so every estimator shares one arithmetic.

#include "survey/figures.h"
#include "survey/measures.h"

#include <utility>
#include <vector>

namespace kesta {

/// The figures of one evaluation, the variables they sum and the pairs of variables whose
/// cross-products their variances need.
class FigurePlan {
public:
    struct Item {
        QString id, label;
        double scale = 1;
        double whole = 0;           // a share of this whole; 0: no share
        int a = 0, b = -1;          // variables of numerator and denominator (-1: a total)
        int aa = 0, ab = 0, bb = 0; // their pairs
    };

    /// Adds a figure; returns its index among items().
    int add(const QString& id, const QString& label, const Measure& m);

    const std::vector<Item>& items() const { return m_items; }
    const std::vector<Var>& variables() const { return m_vars; }
    const std::vector<std::pair<int, int>>& pairs() const { return m_pairs; }
    /// For a pair holding the weight, the other variable (the weight itself for the weight's
    /// own pair); -1 for a pair without the weight. Such a pair's sum of x_a x_b / adjwt5 is
    /// the other variable's domain total and needs no sum of its own.
    int otherThanWeight(size_t pair) const;

private:
    int variable(Var v);
    int pair(int a, int b);

    std::vector<Item> m_items;
    std::vector<Var> m_vars;
    std::vector<std::pair<int, int>> m_pairs;
};

/// What the variance needs from one stratum: its number of units, whether any unit holds
/// records of the domain, and over the domain the sums of the unit totals (per variable) and
/// their centred cross-products sum_i (t_ia - mean_a)(t_ib - mean_b) (per pair), units
/// without records of the domain included with totals of 0.
struct StratumSums {
    double units = 0;
    bool domain = false;
    double domainUnits = 0; // units holding records of the domain
    std::vector<double> sum;
    std::vector<double> cross;
};

/// Everything the figures of one domain need.
struct DomainSums {
    std::vector<StratumSums> strata;
    double records = 0;          // domain records
    std::vector<double> nonZero; // domain records with a non-zero value, per variable (all
                                 // domain records for the weight)
    std::vector<double> inverse; // sum over the domain of x_a x_b / adjwt5, per pair
};

/// The whole sample, whatever the domain: the denominators of the simple random sampling
/// variance.
struct Sample {
    double records = 0;
    double weight = 0;
};

/// The figure `item` of a domain with its sampling error and design effect.
Figure computeFigure(const FigurePlan::Item& item, const DomainSums& d, const Sample& sample);

/// Strata of one unit that hold records of the domain; they add nothing to the variance.
int singleUnitStrata(const DomainSums& d);

/// The degrees of freedom of the domain's figures: the units holding records of the domain less
/// the strata holding them (0 for a domain inside one unit).
int domainDf(const DomainSums& d);

} // namespace kesta
