#pragma once
#include "core/context.h"

namespace kesta {
/// The statement that averages the envelope measures of the buildings the boxes describe.
QString envelopeStatement(const Criteria& boxes);
/// "Show &Envelope" (`envelope1`).
void showEnvelope(Context& ctx);
/// The user closed the envelope window: it is unloaded.
void closeEnvelope(Context& ctx);
} // namespace kesta
