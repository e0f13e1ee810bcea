#pragma once
// The where-clause composer `makesql` and the "Show SQL" command.

#include "core/context.h"

namespace kesta {

/// "short" gives the WHERE clause alone ("WHERE ()" when nothing is restricted); any other
/// form gives the complete aggregate statement.
QString makesql(const Criteria& boxes, QStringView form);
inline QString makesql(const MainState& st, QStringView form) {
    return makesql(st.boxes, form);
}

/// The "Show SQL" button `Command1`.
void showSql(Context& ctx);

} // namespace kesta
