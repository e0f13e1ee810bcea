#include "sets/record.h"

namespace kesta {
std::span<const CriteriaColumn> criteriaColumns() { return {}; }
QString criteriaList(const Criteria&, const CriteriaColumn&) { return {}; }
void dostore(Context&, const QString&) {}
void storeCommand(Context&) {}
} // namespace kesta
