/*
 * Default answers for a survey without facts: both queries report unknown.
 */
#include "core/facts.h"

namespace kesta {

std::optional<int> SurveyFacts::boxCount(G, int) const {
    return std::nullopt;
}

std::shared_ptr<const Reliability> SurveyFacts::reliability(const Criteria&) const {
    return nullptr;
}

} // namespace kesta
