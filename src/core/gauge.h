#pragma once
#include "core/context.h"

namespace kesta {
/// The progress gauge `gage`: "start" shows it, "end" finishes and closes it, any other
/// message moves the bar to percent x 40 twips (and becomes the caption when longer than 2).
void showgage(Context& ctx, const QString& message, int percent);
} // namespace kesta
