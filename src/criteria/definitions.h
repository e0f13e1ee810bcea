#pragma once
#include "core/context.h"

namespace kesta {
/// The title of a definition's message box begins so.
inline const QString kDefinitionTitle = QStringLiteral("Building Definition - ");
/// The definition of the activity of `PBA` box `index`; empty outside 0-14.
QString definitionText(int index);
void showDefinition(Context& ctx, int index);
} // namespace kesta
