#pragma once
// The units of the program's figures, written one way in every window beyond the grids (whose
// headings are their own): in lower case, square feet as "sq ft", the scale first ("thousand
// Btu per sq ft").

#include <QString>
#include <array>

namespace kesta {

enum class Unit {
    ThousandBuildings,
    ThousandWorkers,
    MillionSqft,
    ThousandSqftPerBuilding,
    SqftPerWorker,
    TrillionBtu,
    MillionBtuPerBuilding,
    ThousandBtuPerSqft,
    MillionBtuPerWorker,
    MillionDollars,
    DollarsPerBuilding,
    DollarsPerSqft,
    DollarsPerWorker,
    PercentOfFloorspace,
};

/// The unit in words: "thousand Btu per sq ft".
inline QString unitWords(Unit u) {
    static const std::array<const char16_t*, 14> words = {
        u"thousand buildings",
        u"thousand workers",
        u"million sq ft",
        u"thousand sq ft per building",
        u"sq ft per worker",
        u"trillion Btu",
        u"million Btu per building",
        u"thousand Btu per sq ft",
        u"million Btu per worker",
        u"million dollars",
        u"dollars per building",
        u"dollars per sq ft",
        u"dollars per worker",
        u"percent of floorspace",
    };
    return QString::fromUtf16(words[static_cast<std::size_t>(u)]);
}

} // namespace kesta
