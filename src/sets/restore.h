#pragma once
#include "core/context.h"

namespace kesta {
class Snapshot;
/// Restores the criteria boxes from the stored set selected in the sets list.
void setchex(Context& ctx);
/// The group restore routine of criteria column `column` ("pbas", "lights", ...).
void restoreGroup(Context& ctx, const QString& column, const QString& list);
/// The box states a stored set record restores to, read as `setchex` reads them but into
/// boxes of their own, starting from the starting states, and without a word: a column that
/// cannot be read or an index that names no box is skipped.
Criteria storedCriteria(const Snapshot& record);
} // namespace kesta
