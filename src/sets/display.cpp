#include "sets/display.h"

namespace kesta {
void displayStoredSet(Context&) {}
} // namespace kesta
