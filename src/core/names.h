#pragma once
// A set name as it is drawn. A stored name may be as long as anyone typed or wrote it; what
// draws one (lists, legends, captions, tips, titles, messages) draws at most a fixed number of
// characters, so that laying a name out costs the same whatever its length. Stored rows,
// dumps, copies and exports keep the name whole.

#include <QString>

namespace kesta {

/// The most characters (code points) a drawn name takes, its ellipsis included.
inline constexpr int kNameBudget = 80;
/// What ends a name cut to the budget.
inline constexpr char16_t kNameEllipsis = u'\u2026';

/// `name` whole when it has at most kNameBudget characters, else its first kNameBudget - 1
/// characters followed by kNameEllipsis. A character outside the Basic Multilingual Plane (a
/// surrogate pair) counts as one and is never split.
QString displayName(const QString& name);

} // namespace kesta
