#pragma once
#include "core/context.h"

namespace kesta {
/// The start-up sequence run when the main window is created; errors end the program.
void startup(Context& ctx);
} // namespace kesta
