#pragma once
// What a criteria box selects, in words, for its tooltip.

#include "core/catalogue.h"

#include <QString>
#include <optional>

namespace kesta {

/// The tooltip of a box: what it selects ("Fluorescent: 1 - 25% of floorspace"), then, when
/// known, how many surveyed buildings that box alone selects ("1,184 surveyed buildings").
QString boxTip(G group, int index, std::optional<int> surveyed = std::nullopt);

/// A count of surveyed buildings in words: "1 surveyed building", "6,751 surveyed buildings".
QString surveyedBuildings(int n);

} // namespace kesta
