#include "samplesets.h"

namespace kesta::surveydb {
void writeStoredSets(const QString&) {}
} // namespace kesta::surveydb
