#include "app/startup.h"

namespace kesta {
void startup(Context&) {}
} // namespace kesta
