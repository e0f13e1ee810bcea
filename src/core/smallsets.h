#pragma once
// How few surveyed buildings make a set too small, by the two rules the program applies.

namespace kesta {

/// A set of fewer surveyed buildings than this is too few for reliable estimates: Show New Set
/// asks before showing it, the status line cautions, and a table marks such a cell.
inline constexpr int kFewSurveyed = 20;

/// A stored set displayed with no more surveyed buildings than this shows the warning picture
/// and cannot be stored again.
inline constexpr int kDisplayTooFew = 9;

} // namespace kesta
