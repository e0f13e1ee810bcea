#include "export/copy.h"

namespace kesta {
void copyCommand(Context&, int) {}
QString selectionText(const MainState&) { return {}; }
} // namespace kesta
