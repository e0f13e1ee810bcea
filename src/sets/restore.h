#pragma once
#include "core/context.h"

namespace kesta {
/// Restores the criteria boxes from the stored set selected in the sets list.
void setchex(Context& ctx);
/// The group restore routine of criteria column `column` ("pbas", "lights", ...).
void restoreGroup(Context& ctx, const QString& column, const QString& list);
} // namespace kesta
