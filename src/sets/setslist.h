#pragma once
#include "core/context.h"

#include <span>

#include <Qt>

namespace kesta {

struct SortOrder {
    const char16_t* item;    // "&Alphabetical"
    const char16_t* caption; // "&Sort by (Alphabetical)"
    const char16_t* expr;    // "[setname]"
    const char16_t* dir;     // " asc"
};
std::span<const SortOrder> sortOrders();

/// The list statement for an ordering expression and direction, as the clipboard shows it.
QString setsListStatement(const QString& expr, const QString& dir);

void loadSetsList(Context& ctx, const QString& expr, const QString& dir);
/// Item `i` (0-13) of the sort menu `sort1`.
void sortCommand(Context& ctx, int i);
/// Selects entry `index` of the sets list and runs its click (the display).
void selectSetsEntry(Context& ctx, int index);
/// A mouse button went down over the list; Shift alone opens the Rename/Delete pop-up.
void setsListMouseDown(Context& ctx, Qt::MouseButton button, Qt::KeyboardModifiers mods);
/// Opens the Rename/Delete pop-up (`popupmsg2`) at the mouse pointer; its commands act on the
/// entry selected when they run. Besides Shift with any button, a plain right-click opens it.
void openSetsPopup(Context& ctx);
/// The tooltip of entry `entry` of the sets list: the name, the set's surveyed buildings
/// (`bldcount`) and its criteria in words, line by line as the export writes them. Only the
/// name when the set cannot be read.
QString setsEntryTip(const Context& ctx, int entry);
/// The first entry of the sets list whose set can be read whole (its row, its name and every
/// criteria column); -1 when there is none.
int firstReadableEntry(const Context& ctx);
/// A line naming the stored sets whose names the engine takes for one (letter case aside),
/// with the number of rows of each; empty when every name is a set's own.
QString sharedNamesNote(const Context& ctx);
void renameSet(Context& ctx);
void deleteSet(Context& ctx);

/// The list loaded again in the order it has, without touching the clipboard (the file changed
/// outside the program): the last entry named exactly `name` is selected, without being
/// displayed; none when there is none. Returns the entry selected.
int reloadSetsList(Context& ctx, const QString& name);

/// The store routine's own reload: every set name alphabetically, without touching the
/// clipboard. Returns the index of the entry of row `row`, or when that is -1 of the last entry
/// that equals `name` exactly; -1 when there is none.
int reloadSetsAlphabetically(Context& ctx, const QString& name, qint64 row = -1);

} // namespace kesta
