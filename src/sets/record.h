#pragma once
// The stored set record in `sets`, `dostore` and "Store New Set".

#include "core/context.h"

#include <span>

namespace kesta {

class Database;
class Snapshot;

/// Criteria columns of `sets`, in the order `dostore` writes them.
struct CriteriaColumn {
    const char* column; // "pbas"
    G group;            // the group whose boxes are listed
    int first, last;    // indices scanned
    G anyGroup;         // the box whose tick gives "0"
};
std::span<const CriteriaColumn> criteriaColumns();

/// Results columns of `sets`, in the order `dostore` writes them, with the box or cell each is
/// written from (grid -1: the panel box `box`).
struct ResultsColumn {
    const char* column; // "nblds"
    int grid, row, col;
    PanelBox box;
};
std::span<const ResultsColumn> resultsColumns();

/// The statement that creates an empty table `sets` with every column the program uses.
QString setsTableSchema();

/// The criteria list of one column: "0", the ticked indices joined by ",", or the empty text.
QString criteriaList(const Criteria& boxes, const CriteriaColumn& c);

/// The stored set record named `name` (bound as a parameter), at its row: the row whose name is
/// exactly `name`, else the first that the engine's comparison, which ignores letter case,
/// finds. At its end when no row has the name. Its column `rowid` is the row's identity.
Snapshot findStoredSet(const Database& db, const QString& name);

/// The stored set record of row `row`, or for row -1 the one findStoredSet() finds by `name`.
/// At its end when there is no such row.
Snapshot readStoredSet(const Database& db, qint64 row, const QString& name);

/// The stored set record of entry `entry` of the sets list: read by the entry's row when the
/// list knows it, else by its name. Throws Error naming the set and the cause when the set
/// cannot be read: the database cannot be opened, the row is gone, or the row has no name.
Snapshot listedSet(const Context& ctx, int entry);

/// The most characters a name typed for a set may have.
inline constexpr int kSetNameMost = 255;
/// A name typed for a set that is longer than kSetNameMost characters is refused: the user is
/// told the limit, and the result is true.
bool refuseLongName(Context& ctx, const QString& answer);

void dostore(Context& ctx, const QString& name);
/// The button `store` ("Store New Set").
void storeCommand(Context& ctx);

} // namespace kesta
