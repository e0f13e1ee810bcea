#pragma once
// The export window `setupexport` apart from its widgets, and the export file.

#include "core/context.h"

#include <array>

namespace kesta {

/// The entries of `List2`, in the order of the file's sections.
QStringList exportEntries();
/// The texts of the save dialog `saveas`.
User::SaveRequest exportSaveRequest();
/// The file's text for the window's note and selection, as "&Export" assembles it (without the
/// final carriage return and line feed). The criteria are left out when `withCriteria` is false.
QString exportText(Context& ctx, bool withCriteria);

/// "Export Set &Data": shows the window without waiting.
void showExport(Context& ctx);
/// The user changed the selection of `List2`.
void exportSelectionChanged(Context& ctx, const std::array<bool, kExportEntries>& selected);
void exportSelectAll(Context& ctx);
void exportAddNote(Context& ctx);
void exportCancel(Context& ctx);
void exportRun(Context& ctx);

} // namespace kesta
