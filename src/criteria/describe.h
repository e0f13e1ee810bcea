#pragma once
// The set the criteria boxes select, in words, as the line over the grids shows it:
// "Office · South · 1980 to 1989, 1990 to 1992". It reads the boxes as the composer does
// (criteria/composer.h), so that the words and the clause always say the same.

#include "core/state.h"

#include <QString>
#include <optional>

namespace kesta {

/// The groups that restrict the set, joined by " · ", each as its ticked boxes' captions
/// joined by ", ". A caption that other groups use as well ("Other", "None", "Heat Pumps")
/// carries its group ("Heating: Other"); the fuels read as the clause combines them ("uses
/// Electricity or Natural Gas", "uses Electricity for Main Heating and Cooling"). "All
/// buildings" when nothing narrows the set.
QString describeCriteria(const Criteria& boxes);

/// The line over the grids: the words for `boxes`, or "criteria unknown" for a shown stored set
/// whose criteria could not be read (`shownRead` false), with " (not yet shown)" while the
/// boxes are not those of the set shown (`stale`).
QString describedLine(const Criteria& boxes, bool shownRead, bool stale);

/// The text of a set whose criteria are not known.
QString unknownCriteriaText();

} // namespace kesta
