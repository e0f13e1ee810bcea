#pragma once
// The export as a real workbook: the tab-separated export text laid out cell by cell on one
// worksheet, numbers as numeric cells in their shown format, headings bold.

#include <QString>

namespace kesta {

/// True when `path` names a workbook: its extension is "xlsx" in any letter case. Such a name
/// is written as a workbook whatever filter the save dialog showed; every other name gets the
/// tab-separated text.
bool workbookName(const QString& path);

/// Builds the workbook of `exportText` into `file` (by name, as the library writes) and
/// returns the reason of a failure, or a null string. For writeFileSafelyBy and saveBy.
QString buildWorkbook(const QString& file, const QString& exportText);

/// Writes `exportText` (lines broken by line feed and carriage return, fields by tabs) as an
/// xlsx workbook at `path`, each field in the row and column a spreadsheet reading the text
/// file would give it. The file is replaced only once the workbook is complete; on failure
/// nothing is written, an existing file keeps its content, and `error` (when given) says why.
bool writeWorkbook(const QString& path, const QString& exportText, QString* error = nullptr);

} // namespace kesta
