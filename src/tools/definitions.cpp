/*
 * Gives an empty text for any index and shows nothing.
 */
#include "tools/definitions.h"

namespace kesta {
QString definitionText(int) { return {}; }
void showDefinition(Context&, int) {}
} // namespace kesta
