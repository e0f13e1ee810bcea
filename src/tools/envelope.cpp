#include "tools/envelope.h"

namespace kesta {
void showEnvelope(Context&) {}
void closeEnvelope(Context&) {}
} // namespace kesta
