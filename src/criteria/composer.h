#pragma once
// The where-clause composer `makesql` and the "Show SQL" command.

#include "core/context.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kesta {

/// One group's share of the clause: the ticked boxes that contribute, in ascending order.
struct GroupCondition {
    G group;
    std::vector<int> boxes;
};

/// The composer's reading of the box states before any text is written. `makesql` writes its
/// text from it, and the column store evaluates it on its record bitmaps (survey/bitmaps.h),
/// so that both read the boxes alike.
struct ClauseParts {
    /// The restricting groups in the order the clause joins them with AND; the boxes of one
    /// group are joined with OR.
    std::vector<GroupCondition> groups;
    /// The restricting fuel-use groups (`Electricity`, `Gas`, `Oil` in this order), joined with
    /// OR; the boxes of one fuel are joined with AND, without parentheses around each predicate.
    std::vector<GroupCondition> fuels;

    bool restricted() const { return !groups.empty() || !fuels.empty(); }
    /// False when a group restricts the set without a ticked box (its any box and all its
    /// boxes unticked, a state the interaction rules never leave): the clause then holds "()"
    /// or "= )" and is no valid SQL.
    bool valid() const;
};

ClauseParts clauseParts(const Criteria& boxes);

/// The comparison a box of a code group stands for, spelled as the composer writes a group's
/// first term: "[yrconc5] = 3", "[region5] = \"2\"", "[climate5] = \"1\"", "[sqftc5] = \"03\"".
/// Empty for an index the group does not code (its any box).
QString codeComparison(G g, int index);

/// What the composer makes of one state of the boxes: its reading of them and both its texts.
struct Composition {
    ClauseParts parts;
    QString clause;    // the short form
    QString statement; // the long form
};

/// The composition of the boxes' states, worked out once for their version
/// (Criteria::version()) and shared by every caller, on any thread, while it is among the
/// recent ones; a new version of states composed lately (boxes ticked and unticked again, a
/// set's criteria restored over the same ones) takes their composition.
std::shared_ptr<const Composition> composition(const Criteria& boxes);
/// How many compositions have been worked out in this process (for tests).
std::uint64_t compositionsMade();

/// "short" gives the WHERE clause alone ("WHERE ()" when nothing is restricted); any other
/// form gives the complete aggregate statement.
QString makesql(const Criteria& boxes, QStringView form);
inline QString makesql(const MainState& st, QStringView form) {
    return makesql(st.boxes, form);
}

/// The "Show SQL" button `Command1`.
void showSql(Context& ctx);

} // namespace kesta
