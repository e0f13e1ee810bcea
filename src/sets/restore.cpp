#include "sets/restore.h"

namespace kesta {
void setchex(Context&) {}
void restoreGroup(Context&, const QString&, const QString&) {}
} // namespace kesta
