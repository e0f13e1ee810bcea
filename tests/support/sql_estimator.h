#pragma once
// The sampling errors of the shown estimates worked out through SQL, statement by statement:
// the oracle the column store's estimator (survey/estimate.h) is held to. The sample is stratified
// (`stratum5`) and clustered in primary sampling units (`psu5`) drawn with replacement within
// strata; the weighted columns of `main` already hold each building's value times its weight.
// Variances are Taylor-linearised: a total's from the unit totals of the domain's weighted values,
// a ratio R = Y / X's from the unit totals of (y - R x) / X. A domain (the set's WHERE clause) is
// estimated over the whole design: units without records of the domain count with a total of 0.

#include "core/database.h"
#include "survey/figures.h"

#include <QString>

namespace kesta {

/// The clause is the short form of the composer ("WHERE (...)", "WHERE ()" for all buildings).
/// Throws Error when a statement fails.
Reliability estimateReliability(const Database& db, const QString& shortClause);

/// Bars of the distribution kind "pba", "region" or "vintage" in the measure `measureEntry`
/// (the measure list's entry text), one per value of the grouped column with records in the
/// set, in ascending order of the value; kind "fuel" gives the four bars of the fuel split.
/// Throws Error for an unknown kind or measure and when a statement fails.
BarsReliability distributionReliability(const Database& db, const QString& shortClause,
                                        const QString& kind, const QString& measureEntry);

} // namespace kesta
