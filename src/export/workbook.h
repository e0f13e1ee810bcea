#pragma once
// Workbooks: a sheet of cells (core/sheet.h) written as they stand, numbers at full precision in
// the format that shows them as the window does, shaded cells filled; and the main export,
// whose tab-separated text is laid out cell by cell on one worksheet, numbers as numeric cells
// in their shown format, headings bold.

#include "core/sheet.h"

#include <QString>

namespace kesta {

/// True when `path` names a workbook: its extension is "xlsx" in any letter case. Such a name
/// is written as a workbook whatever filter the save dialog showed; every other name gets the
/// tab-separated text.
bool workbookName(const QString& path);

/// Builds the workbook of `exportText` into `file` (by name, as the library writes) and
/// returns the reason of a failure, or a null string. For writeFileSafelyBy and saveBy.
QString buildWorkbook(const QString& file, const QString& exportText);

/// Builds the workbook of `sheet` into `file`, as buildWorkbook(file, text) does.
QString buildWorkbook(const QString& file, const Sheet& sheet);

/// Writes `sheet` as an xlsx workbook at `path`, as writeWorkbook(path, text) does.
bool writeWorkbook(const QString& path, const Sheet& sheet, QString* error = nullptr);

/// Writes `exportText` (lines broken by line feed and carriage return, fields by tabs) as an
/// xlsx workbook at `path`, each field in the row and column a spreadsheet reading the text
/// file would give it. The file is replaced only once the workbook is complete; on failure
/// nothing is written, an existing file keeps its content, and `error` (when given) says why.
bool writeWorkbook(const QString& path, const QString& exportText, QString* error = nullptr);

} // namespace kesta
