#include "export/exportfile.h"

namespace kesta {
QStringList exportEntries() { return {}; }
void showExport(Context&) {}
void exportSelectAll(Context&) {}
void exportAddNote(Context&) {}
void exportCancel(Context&) {}
void exportRun(Context&) {}
} // namespace kesta
