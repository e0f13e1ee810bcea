/*
 * Builds the tooltip of a criteria box from its group and index. boxTip first checks that the box
 * exists, then words picks the phrasing: bulbs and fuel uses have their own builders, an any box
 * says what it leaves open, and other boxes get the group's label before their caption. A count of
 * surveyed buildings follows on a second line when the caller has one.
 */
#include "criteria/tips.h"

#include <QLocale>
#include <array>

namespace kesta {
namespace {

struct GroupWords {
    const char* label;   // what the group's boxes choose
    const char* subject; // what its any box leaves open
};

// By group, in catalogue order. The any boxes of Fuels and lighting govern other groups.
const std::array<GroupWords, kGroupCount> kWords = {{
    {"Principal activity", "the principal building activity"},
    {"Owner", "the owner"},
    {"Floorspace", "the building's size"},
    {"Construction date", "the construction date"},
    {"Census region", "the census region"},
    {"Climate zone", "the climate zone"},
    {"Heating equipment", "the heating equipment"},
    {"Cooling equipment", "the cooling equipment"},
    {"Fuels", "the fuels used"},
    {"Electricity", nullptr},
    {"Natural gas", nullptr},
    {"Fuel oil", nullptr},
    {"Exterior wall material", "the exterior wall material"},
    {"Roof material", "the roof material"},
    {"Lighting", "the lighting equipment"},
    {"Lighting", nullptr},
    {"Special lighting", "special lighting measures"},
    {"Windows/DSM", "windows and demand-side measures"},
}};

// The lamp types of the five frames, written out.
const char* const kLamps[5] = {"Incandescent", "Fluorescent", "Compact fluorescent",
                               "High intensity discharge", "Other lighting"};

// Indexes run from 1 in blocks of five, one block per lamp type. Index 8 gives band 2 and lamp 1,
// so its text starts with "Fluorescent" and gets the note about 25%.
QString bulbWords(int index) {
    const int band = (index - 1) % 5;
    const QString lamp = QLatin1String(kLamps[(index - 1) / 5]);
    if (band == 0)
        return lamp + QStringLiteral(": none of the floorspace");
    QString range = caption(G::bulbs, index);
    range.replace(QStringLiteral("1- "), QStringLiteral("1 - ")); // "51- 75%"
    QString out = lamp + QStringLiteral(": ") + range + QStringLiteral(" of floorspace");
    // The band's predicate starts at 25, where the band below ends.
    if (band == 2)
        out += QStringLiteral(" (from 25%, which counts in 1 - 25% too)");
    return out;
}

// The caption is lower-cased because it continues a sentence; box 0 spells out the four uses
// instead of showing its caption.
QString fuelWords(G g, int index) {
    const QString label = QLatin1String(kWords[gi(g)].label);
    if (index == 0)
        return label +
               QStringLiteral(": used for main heating, secondary heating, cooling or water "
                              "heating");
    return label + QStringLiteral(": used for ") + caption(g, index).toLower();
}

QString words(G g, int index) {
    const GroupDef& d = groupDef(g);
    const GroupWords& w = kWords[gi(g)];
    // Bulbs and fuel uses must leave before the any-box test: their subject is null, so a fuel's
    // box 0 would otherwise fall through to the plain label and caption.
    if (g == G::bulbs)
        return bulbWords(index);
    if (d.kind == GroupKind::FuelUse)
        return fuelWords(g, index);
    if (index == 0 && w.subject)
        return caption(g, index).trimmed() + QStringLiteral(": no restriction on ") +
               QLatin1String(w.subject);
    QString out = QLatin1String(w.label) + QStringLiteral(": ") + caption(g, index);
    // Any boxes with a subject have returned by now, so the unit is added only to real size
    // ranges.
    if (g == G::thesize)
        out += QStringLiteral(" sq. ft.");
    else if (g == G::zone)
        out += QStringLiteral(" (") + zoneDefinition(index) + QLatin1Char(')');
    else if (g == G::DSM && index == 15)
        out += QStringLiteral(" (none of the fourteen measures)");
    else if (g == G::DSM && index == 16)
        out += QStringLiteral(" (at least one of the fourteen measures)");
    return out;
}

} // namespace

QString surveyedBuildings(int n) {
    // The locale is fixed so that 1184 reads "1,184" whatever the system's regional settings; 0
    // takes the plural.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(n) +
           (n == 1 ? QStringLiteral(" surveyed building") : QStringLiteral(" surveyed buildings"));
}

QString boxTip(G group, int index, std::optional<int> surveyed) {
    // This must come before words, whose table lookups do not check the index.
    if (!groupDef(group).has(index))
        return {};
    QString tip = words(group, index);
    // Tests whether a count was given, not its value, so a count of 0 is still shown.
    if (surveyed)
        tip += QLatin1Char('\n') + surveyedBuildings(*surveyed);
    return tip;
}

} // namespace kesta
