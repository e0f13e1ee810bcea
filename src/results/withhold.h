#pragma once
// Withheld figures: a figure too unreliable to publish shows "Q" instead of its number in the
// windows that offer "Withhold unreliable figures", and in what they copy and export, as
// published survey tables mark them. The numbers stay everywhere else (tooltips, dumps).

#include "survey/figures.h"

#include <QString>

namespace kesta {

/// A figure whose relative standard error is over this (in percent) is withheld.
inline constexpr double kWithheldRse = 50;

/// The caption of the check box that withholds figures.
QString withholdCaption();
/// What a withheld figure shows: "Q".
QString withheldMark();

/// Whether a figure with this RSE (in percent; NaN: not known) resting on `surveyed` buildings
/// is withheld: an RSE over 50%, or fewer than kFewSurveyed surveyed buildings.
bool withheld(double rse, double surveyed);
bool withheld(const Figure& f);
/// Why such a figure shows "Q", as a line of its tooltip; empty when it is not withheld.
QString withheldReason(double rse, double surveyed);

} // namespace kesta
