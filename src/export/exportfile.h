#pragma once
// The export window `setupexport` apart from its widgets, and the export file.

#include "app/context.h"

namespace kesta {
QStringList exportEntries();
void showExport(Context& ctx);
void exportSelectAll(Context& ctx);
void exportAddNote(Context& ctx);
void exportCancel(Context& ctx);
void exportRun(Context& ctx);
} // namespace kesta
