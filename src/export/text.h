#pragma once
// Plain texts of the criteria and results of the set on screen.

#include "core/context.h"

namespace kesta {
inline const QString kNL = QStringLiteral("\n\r"); // line feed, then carriage return
QString criteriaText(const MainState& st);
/// The same text for any box states (those of a stored set, for example).
QString criteriaText(const Criteria& boxes);
/// 0 general building data, 1 consumption, 2 expenditures, 3 lighting; others empty.
QString resultsSection(Context& ctx, int section);
} // namespace kesta
