#include "sets/setslist.h"

namespace kesta {
std::span<const SortOrder> sortOrders() { return {}; }
void loadSetsList(Context&, const QString&, const QString&) {}
void sortCommand(Context&, int) {}
void selectSetsEntry(Context& ctx, int index) { ctx.st.setListSelected(index); }
void setsListMouseDown(Context&, Qt::MouseButton, Qt::KeyboardModifiers) {}
void renameSet(Context&) {}
void deleteSet(Context&) {}
} // namespace kesta
