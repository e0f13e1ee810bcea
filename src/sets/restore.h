#pragma once
#include "core/context.h"

#include <vector>

namespace kesta {
class Snapshot;

/// Restores the criteria boxes from the stored set selected in the sets list. A set that
/// cannot be read is reported once, and no box changes.
void setchex(Context& ctx);
/// Restores the criteria boxes from `record`, the stored set selected in the sets list. The
/// criteria columns that cannot be read are reported together, in one message. Returns whether
/// every criteria column was read.
bool setchex(Context& ctx, const Snapshot& record);
/// The group restore routine of criteria column `column` ("pbas", "lights", ...).
void restoreGroup(Context& ctx, const QString& column, const QString& list);

/// A criteria column of a stored set record that could not be read whole, and why.
struct UnreadColumn {
    QString column;
    QString why;
};
/// Restores `boxes` from the criteria columns of `record` as `setchex` reads them, without a
/// word. A column without a value leaves its groups as they were; a part of a list that names
/// no box is skipped. Returns those columns, in the order they were read.
std::vector<UnreadColumn> restoreStoredCriteria(Criteria& boxes, const Snapshot& record);
/// The message that names the columns of the stored set `setName` that could not be read.
QString unreadColumnsText(const QString& setName, const std::vector<UnreadColumn>& unread);
/// The box states a stored set record restores to, read as `setchex` reads them but into
/// boxes of their own, starting from the starting states, and without a word.
Criteria storedCriteria(const Snapshot& record);
} // namespace kesta
