#include "results/evaluate.h"

namespace kesta {
void showNewSet(Context&) {}
} // namespace kesta
