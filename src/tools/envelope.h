#pragma once
#include "app/context.h"

namespace kesta {
/// "Show &Envelope" (`envelope1`).
void showEnvelope(Context& ctx);
void closeEnvelope(Context& ctx);
} // namespace kesta
