#pragma once
// The export window `setupexport` apart from its widgets, and the export file.

#include "core/context.h"
#include "core/sheet.h"

#include <array>

namespace kesta {

/// Saves an export file the user chose in the save dialog `dialog` (see core/saving.h): a name
/// ending in ".xlsx" in any letter case gets `text` laid out as a workbook, every other name
/// `text` as it stands (UTF-8). Through the checked writer: the whole file or nothing, an
/// existing file replaced only once the new one is complete; a success is confirmed in the
/// status bar and remembered as the dialog's folder. Returns the reason of a failure, or a
/// null string.
QString saveExport(Context& ctx, const QString& dialog, const QString& path, const QString& text);
/// Saves a window's table of figures the user chose to write at `path`, as saveExport() does: a
/// name ending in ".xlsx" gets the workbook of `sheet`, every other name its text, each line
/// ended by `lineBreak`.
QString saveSheet(Context& ctx, const QString& dialog, const QString& path, const Sheet& sheet,
                  const QString& lineBreak);
/// Asks for a file in the save dialog `dialog` and saves `sheet` there as saveSheet() does; a
/// file that cannot be written is reported and left as it was. Returns the file written, or
/// the empty text (also on Cancel).
QString exportSheet(Context& ctx, const QString& dialog, const User::SaveRequest& request,
                    const Sheet& sheet, const QString& lineBreak);
/// Tells the user that the file at `path` could not be written, and why.
void reportUnwritten(Context& ctx, const QString& path, const QString& why);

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
