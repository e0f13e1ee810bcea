#pragma once
#include "core/context.h"

namespace kesta {
/// The definition of the activity of `PBA` box `index`; empty outside 0-14.
QString definitionText(int index);
void showDefinition(Context& ctx, int index);
} // namespace kesta
