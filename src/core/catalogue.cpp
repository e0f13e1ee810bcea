/*
 * Holds the criteria boxes as constant tables and answers lookups on them by group and box number.
 * A box row gives its number, caption, optional query predicate, a lamp heading in the bulbs group
 * and a definition in the zone group; k_groups ties each set of rows to its tab and number range.
 * The text lookups for boxes go through groupDef and test has() before box(), then turn the UTF-16
 * literal into a QString. A box that does not exist and a text that is null in its row both come
 * out as a null QString.
 */
#include "core/catalogue.h"

#include <array>
#include <iterator>

namespace kesta {
namespace {

// One row a box, as the catalogue lists them.
// clang-format off
// PBA
const BoxDef k_PBA[] = {
    {0, u"Any Activity", nullptr, nullptr, nullptr},
    {1, u"Education", u"PBA5 = \"14\"", nullptr, nullptr},
    {2, u"Food Sales", u"PBA5 = \"06\"", nullptr, nullptr},
    {3, u"Food Service", u"PBA5 = \"15\"", nullptr, nullptr},
    {4, u"Health Care", u"PBA5 = \"08\"", nullptr, nullptr},
    {5, u"Lodging", u"PBA5 = \"17\"", nullptr, nullptr},
    {6, u"Mercantile and Service", u"PBA5 = \"03\"", nullptr, nullptr},
    {7, u"Office", u"PBA5 = \"02\"", nullptr, nullptr},
    {8, u"Parking Garage", u"PBA5 = \"20\"", nullptr, nullptr},
    {9, u"Public Assembly", u"PBA5 = \"13\"", nullptr, nullptr},
    {10, u"Public Order and Safety", u"PBA5 = \"07\"", nullptr, nullptr},
    {11, u"Religious Worship", u"PBA5 = \"12\"", nullptr, nullptr},
    {12, u"Warehouse and Storage", u"PBA5 = \"05\"", nullptr, nullptr},
    {13, u"Other", u"PBA5 = \"04\"", nullptr, nullptr},
    {14, u"Vacant", u"PBA5 = \"01\"", nullptr, nullptr},
};
// owner
const BoxDef k_owner[] = {
    {0, u"Any Owner", nullptr, nullptr, nullptr},
    {1, u"Federal Government", u"owner5= \"1\"", nullptr, nullptr},
    {2, u"State Government", u"owner5 = \"2\"", nullptr, nullptr},
    {3, u"Local Government", u"owner5  =  \"3\"", nullptr, nullptr},
    {4, u"Non-Government", u"owner5 > \"3\"", nullptr, nullptr},
};
// thesize
const BoxDef k_thesize[] = {
    {0, u"Any Building Size ", nullptr, nullptr, nullptr},
    {1, u"1,001 to 5,000", nullptr, nullptr, nullptr},
    {2, u"5,001 to 10,000", nullptr, nullptr, nullptr},
    {3, u"10,001 to 25,000", nullptr, nullptr, nullptr},
    {4, u"25,001 to 50,000", nullptr, nullptr, nullptr},
    {5, u"50,001 to 100,000", nullptr, nullptr, nullptr},
    {6, u"100,001 to 200,000", nullptr, nullptr, nullptr},
    {7, u"200,001 to 500,000", nullptr, nullptr, nullptr},
    {8, u"Over 500,000", nullptr, nullptr, nullptr},
};
// Theyr
const BoxDef k_Theyr[] = {
    {0, u"Any Construction Date", nullptr, nullptr, nullptr},
    {1, u"1899 or Before", nullptr, nullptr, nullptr},
    {2, u"1900 to 1909", nullptr, nullptr, nullptr},
    {3, u"1910 to 1919", nullptr, nullptr, nullptr},
    {4, u"1920 to 1929", nullptr, nullptr, nullptr},
    {5, u"1930 to 1939", nullptr, nullptr, nullptr},
    {6, u"1940 to 1949", nullptr, nullptr, nullptr},
    {7, u"1950 to 1959", nullptr, nullptr, nullptr},
    {8, u"1960 to 1969", nullptr, nullptr, nullptr},
    {9, u"1970 to 1979", nullptr, nullptr, nullptr},
    {10, u"1980 to 1989", nullptr, nullptr, nullptr},
    {11, u"1990 to 1992", nullptr, nullptr, nullptr},
};
// theRegion
const BoxDef k_theRegion[] = {
    {0, u"Any Region", nullptr, nullptr, nullptr},
    {1, u"Northeast", nullptr, nullptr, nullptr},
    {2, u"Midwest", nullptr, nullptr, nullptr},
    {3, u"South", nullptr, nullptr, nullptr},
    {4, u"West", nullptr, nullptr, nullptr},
};
// zone
const BoxDef k_zone[] = {
    {0, u"Any Climate Zone", nullptr, nullptr, nullptr},
    {1, u"Zone 1", nullptr, nullptr, u"< 2,000 CDD and > 7,000 HDD"},
    {2, u"Zone 2", nullptr, nullptr, u"< 2,000 CDD and > 5,500 - 7,000 HDD"},
    {3, u"Zone 3", nullptr, nullptr, u"< 2,000 CDD and > 4,000-5,499 HDD"},
    {4, u"Zone 4", nullptr, nullptr, u"< 2,000 CDD and < 4,000 HDD"},
    {5, u"Zone 5", nullptr, nullptr, u"2,000 CDD or more and < 4,000 HDD"},
};
// HeatEquip
const BoxDef k_HeatEquip[] = {
    {0, u"Any Heating Equipment", nullptr, nullptr, nullptr},
    {1, u"Heat Pumps", u"HTPMPH5 = \"1\"", nullptr, nullptr},
    {2, u"Furnaces", u"FURNAC5 = \"1\"", nullptr, nullptr},
    {3, u"Space Heaters", u"SLFCON5 = \"1\"", nullptr, nullptr},
    {4, u"District Heat", u"STHW5 = \"1\"", nullptr, nullptr},
    {5, u"Boilers", u"BOILER5 = \"1\"", nullptr, nullptr},
    {6, u"Packaged Heating Units", u"PKGHT5 = \"1\"", nullptr, nullptr},
    {7, u"Other", u"OTHTEQ5 = \"1\"", nullptr, nullptr},
};
// ac
const BoxDef k_ac[] = {
    {0, u"Any Cooling Equipment", nullptr, nullptr, nullptr},
    {1, u"Residential-Type Central A/C", u"RCAC5 = \"1\"", nullptr, nullptr},
    {2, u"Heat Pumps", u"HTPMPC5 = \"1\"", nullptr, nullptr},
    {3, u"Individual A/Cs", u"ACWNWL5 = \"1\"", nullptr, nullptr},
    {4, u"District Chilled Water", u"CHWT5 = \"1\"", nullptr, nullptr},
    {5, u"Central Chillers", u"CHILLR5 = \"1\"", nullptr, nullptr},
    {6, u"Packaged A/C Units", u"PKGCL5 = \"1\"", nullptr, nullptr},
    {7, u"Swamp Coolers", u"EVAPCL5 = \"1\"", nullptr, nullptr},
    {8, u"Other", u"OTCLEQ5 = \"1\"", nullptr, nullptr},
};
// Fuels
const BoxDef k_Fuels[] = {
    {0, u"Any Fuels", nullptr, nullptr, nullptr},
};
// Electricity
const BoxDef k_Electricity[] = {
    {0, u"Any Electricity", u"Elht15 = \"1\" or elht25 = \"1\"  or elcool5=\"1\" or elwatr5 = \"1\" ", nullptr, nullptr},
    {1, u"Main Heating", u"elht15 = \"1\" ", nullptr, nullptr},
    {2, u"Secondary Heating", u"elht25 = \"1\" ", nullptr, nullptr},
    {3, u"Cooling", u"elcool5 = \"1\" ", nullptr, nullptr},
    {4, u"Water Heating", u"elwatr5 = \"1\" ", nullptr, nullptr},
};
// Gas
const BoxDef k_Gas[] = {
    {0, u"Any Natural Gas", u"NGht15 = \"1\"  or NGht25 = \"1\"  or NGcool5= \"1\"  or NGwatr5 = \"1\" ", nullptr, nullptr},
    {1, u"Main Heating", u"nght15 = \"1\" ", nullptr, nullptr},
    {2, u"Secondary Heating", u"nght25 = \"1\" ", nullptr, nullptr},
    {3, u"Cooling", u"ngcool5 = \"1\" ", nullptr, nullptr},
    {4, u"Water Heating", u"ngwatr5 = \"1\" ", nullptr, nullptr},
};
// Oil
const BoxDef k_Oil[] = {
    {0, u"Any Fuel Oil", u"fkht15 = \"1\"  or fkht25 = \"1\" or fkcool5= \"1\"  or fkwatr5 = \"1\" ", nullptr, nullptr},
    {1, u"Main Heating", u"fkht15 = \"1\" ", nullptr, nullptr},
    {2, u"Secondary Heating", u"fkht25 = \"1\" ", nullptr, nullptr},
    {3, u"Cooling", u"fkcool5 = \"1\" ", nullptr, nullptr},
    {4, u"Water Heating", u"fkwatr5 = \"1\" ", nullptr, nullptr},
};
// Material
const BoxDef k_Material[] = {
    {0, u"Any Exterior Wall Material", nullptr, nullptr, nullptr},
    {1, u"Masonry", u"WLCNS5 = \"05\"", nullptr, nullptr},
    {2, u"Siding/Shingles", u"WLCNS5 = \"06\"", nullptr, nullptr},
    {3, u"Metal Panels", u"WLCNS5 = \"03\"", nullptr, nullptr},
    {4, u"Concrete Panels", u"WLCNS5 = \"04\"", nullptr, nullptr},
    {5, u"Window Glass", u"WLCNS5 = \"01\"", nullptr, nullptr},
    {6, u"Other", u"WLCNS5 = \"02\" or WLCNS5 Between \"07\" and \"16\"", nullptr, nullptr},
};
// roof
const BoxDef k_roof[] = {
    {0, u"Any Roof Material", nullptr, nullptr, nullptr},
    {1, u"Built-Up", u"RFCNS5 = \"04\"", nullptr, nullptr},
    {2, u"Shingles (not wood)", u"RFCNS5 = \"03\"", nullptr, nullptr},
    {3, u"Metal Surfacing", u"RFCNS5 = \"05\"", nullptr, nullptr},
    {4, u"Synthetic/Rubber", u"RFCNS5 = \"06\"", nullptr, nullptr},
    {5, u"Slate/Tile", u"RFCNS5 = \"02\"", nullptr, nullptr},
    {6, u"Concrete", u"RFCNS5 = \"07\"", nullptr, nullptr},
    {7, u"Other", u"RFCNS5 = \"01\" or RFCNS5 Between \"08\" and \"20\"", nullptr, nullptr},
};
// lighting
const BoxDef k_lighting[] = {
    {0, u"Any Lighting", nullptr, nullptr, nullptr},
};
// bulbs
const BoxDef k_bulbs[] = {
    {1, u"None", u"bulbp5 = 0", u"Incandescent", nullptr},
    {2, u"1 - 25%", u"bulbp5 between 1 and 25", u"Incandescent", nullptr},
    {3, u"26 - 50%", u"bulbp5 between 26 and  50", u"Incandescent", nullptr},
    {4, u"51- 75%", u"bulbp5  between 51 and 75", u"Incandescent", nullptr},
    {5, u"76 - 100%", u"bulbp5 > 75", u"Incandescent", nullptr},
    {6, u"None", u"fluorp5 = 0", u"Fluorescent", nullptr},
    {7, u"1 - 25%", u"fluorp5  between 1 and 25", u"Fluorescent", nullptr},
    {8, u"26 - 50%", u"fluorp5  between 26 and  50", u"Fluorescent", nullptr},
    {9, u"51 - 75%", u"fluorp5  between 51 and 75", u"Fluorescent", nullptr},
    {10, u"76 - 100%", u"fluorp5 > 75", u"Fluorescent", nullptr},
    {11, u"None", u"cflrp5  = 0", u"Compact Flrscnt.", nullptr},
    {12, u"1 - 25%", u"cflrp5 between 1 and 25", u"Compact Flrscnt.", nullptr},
    {13, u"26 - 50%", u"cflrp5 between 26 and  50", u"Compact Flrscnt.", nullptr},
    {14, u"51- 75%", u"cflrp5  between 51 and 75", u"Compact Flrscnt.", nullptr},
    {15, u"76 - 100%", u"cflrp5 > 75", u"Compact Flrscnt.", nullptr},
    {16, u"None", u"hidp5 = 0", u"High Intensity", nullptr},
    {17, u"1 - 25%", u"hidp5 between 1 and 25", u"High Intensity", nullptr},
    {18, u"26 - 50%", u"hidp5  between 26 and  50", u"High Intensity", nullptr},
    {19, u"51- 75%", u"hidp5  between 51 and 75", u"High Intensity", nullptr},
    {20, u"76 - 100%", u"hidp5 > 75", u"High Intensity", nullptr},
    {21, u"None", u"otltp5 = 0", u"Other", nullptr},
    {22, u"1 - 25%", u"otltp5 between 1 and 25", u"Other", nullptr},
    {23, u"26 - 50%", u"otltp5 between 26 and  50", u"Other", nullptr},
    {24, u"51- 75%", u"otltp5  between 51 and 75", u"Other", nullptr},
    {25, u"76 - 100%", u"otltp5 > 75", u"Other", nullptr},
};
// special
const BoxDef k_special[] = {
    {0, u"Ignore Special Lighting", nullptr, nullptr, nullptr},
    {1, u"Delamping", u"OLCN15 = \"01\"", nullptr, nullptr},
    {2, u"Efficient", u"OLCN15  = \"02\"", nullptr, nullptr},
    {3, u"Electronic Ballast", u"OLCN15 = \"03\"", nullptr, nullptr},
    {4, u"Parabolic Lens", u"OLCN15 = \"04\"", nullptr, nullptr},
    {5, u"Skylights", u"OTLT15 = \"01\"", nullptr, nullptr},
};
// DSM
const BoxDef k_DSM[] = {
    {0, u"Ignore Windows/DSM", nullptr, nullptr, nullptr},
    {1, u"Occupancy Sensors", u"OCSN5=\"1\"", nullptr, nullptr},
    {2, u"Timed Switches", u"TMCK5=\"1\"", nullptr, nullptr},
    {3, u"Variable Air Volume (VAV)", u"VAV5=\"1\"", nullptr, nullptr},
    {4, u"Economizer Cycle", u"ECN5=\"1\" ", nullptr, nullptr},
    {5, u"Roof/Ceiling Insulation", u"RIN5=\"1\"", nullptr, nullptr},
    {6, u"Exterior Wall Insulation", u"WIN5=\"1\"", nullptr, nullptr},
    {7, u"Storm Windows/Doors", u"STW5=\"1\"", nullptr, nullptr},
    {8, u"Tinted/Reflective Glass", u"TRG5=\"1\"", nullptr, nullptr},
    {9, u"Reduces Cooling Off-Hrs.", u"RDCLNF5=\"1\"", nullptr, nullptr},
    {10, u"Building-Level DSM", u"BLDDSM5=\"1\"", nullptr, nullptr},
    {11, u"Reduces Heat Off-Hrs", u"RDHTNF5=\"1\"", nullptr, nullptr},
    {12, u"Reduces Water Heating Off-Hrs.", u"RDHWNF5=\"1\"", nullptr, nullptr},
    {13, u"Shading/Awnings", u"AWN5=\"1\"", nullptr, nullptr},
    {14, u"Reduces Lighting Off-Hrs", u"RDLTNF5=\"1\"", nullptr, nullptr},
    {15, u"No Windows/DSM Used", u"TRG5 = \"2\" AND VAV5 = \"2\" AND TMCK5 = \"2\" AND OCSN5 = \"2\" AND ECN5 = \"2\" AND RIN5 = \"2\" AND WIN5 = \"2\" AND STW5 = \"2\" AND AWN5 = \"2\" AND BLDDSM5 = \"2\" AND RDHTNF5 = \"2\" AND RDCLNF5 = \"2\" AND RDHWNF5 = \"2\" AND RDLTNF5 = \"2\"", nullptr, nullptr},
    {16, u"Any Windows/DSM Used", u"TRG5 = \"1\" OR VAV5 = \"1\" OR TMCK5 = \"1\" OR OCSN5 = \"1\" OR ECN5 = \"1\" OR RIN5 = \"1\" OR WIN5 = \"1\" OR STW5 = \"1\" OR AWN5 = \"1\" OR BLDDSM5 = \"1\" OR RDHTNF5 = \"1\" OR RDCLNF5 = \"1\" OR RDHWNF5 = \"1\" OR RDLTNF5 = \"1\"", nullptr, nullptr},
};
// clang-format on

#define BOXES(a) std::span<const BoxDef>(a, std::size(a))
// Rows must stand in the order of gi(), since groupDef indexes by it; a row moved or left out
// gives later groups the wrong entry. After the name come the zero-based tab, the first and last
// box number, and a group and box number that point to a box 0: Electricity, Gas and Oil point to
// that of Fuels, bulbs to that of lighting, the rest to their own. The range must agree with the
// rows, which are numbered without gaps: DSM has 17 rows for 0 to 16, bulbs 25 rows for 1 to 25. A
// box added needs both changed.
const GroupDef k_groups[kGroupCount] = {
    {G::PBA, u"PBA", 0, 0, 14, G::PBA, 0, GroupKind::Predicate, BOXES(k_PBA)},
    {G::owner, u"owner", 0, 0, 4, G::owner, 0, GroupKind::Predicate, BOXES(k_owner)},
    {G::thesize, u"thesize", 1, 0, 8, G::thesize, 0, GroupKind::Code, BOXES(k_thesize)},
    {G::Theyr, u"Theyr", 1, 0, 11, G::Theyr, 0, GroupKind::Code, BOXES(k_Theyr)},
    {G::theRegion, u"theRegion", 2, 0, 4, G::theRegion, 0, GroupKind::Code, BOXES(k_theRegion)},
    {G::zone, u"zone", 2, 0, 5, G::zone, 0, GroupKind::Code, BOXES(k_zone)},
    {G::HeatEquip, u"HeatEquip", 3, 0, 7, G::HeatEquip, 0, GroupKind::Predicate,
     BOXES(k_HeatEquip)},
    {G::ac, u"ac", 3, 0, 8, G::ac, 0, GroupKind::Predicate, BOXES(k_ac)},
    {G::Fuels, u"Fuels", 4, 0, 0, G::Fuels, 0, GroupKind::AnyOnly, BOXES(k_Fuels)},
    {G::Electricity, u"Electricity", 4, 0, 4, G::Fuels, 0, GroupKind::FuelUse,
     BOXES(k_Electricity)},
    {G::Gas, u"Gas", 4, 0, 4, G::Fuels, 0, GroupKind::FuelUse, BOXES(k_Gas)},
    {G::Oil, u"Oil", 4, 0, 4, G::Fuels, 0, GroupKind::FuelUse, BOXES(k_Oil)},
    {G::Material, u"Material", 5, 0, 6, G::Material, 0, GroupKind::Predicate, BOXES(k_Material)},
    {G::roof, u"roof", 5, 0, 7, G::roof, 0, GroupKind::Predicate, BOXES(k_roof)},
    {G::lighting, u"lighting", 6, 0, 0, G::lighting, 0, GroupKind::AnyOnly, BOXES(k_lighting)},
    {G::bulbs, u"bulbs", 6, 1, 25, G::lighting, 0, GroupKind::Predicate, BOXES(k_bulbs)},
    {G::special, u"special", 6, 0, 5, G::special, 0, GroupKind::Predicate, BOXES(k_special)},
    {G::DSM, u"DSM", 7, 0, 16, G::DSM, 0, GroupKind::Predicate, BOXES(k_DSM)},
};
#undef BOXES

// The position is the tab number used in k_groups and k_headings, so reordering captions means
// renumbering both. HeatEquip and ac, for example, carry tab 3, which is "Heating/Cooling" here.
// More captions than kCriteriaTabs would not compile, while fewer would leave null pointers at the
// end.
const char16_t* const k_tabCaptions[kCriteriaTabs] = {
    u"Activity/Owner", u"Size/Vintage", u"Region/Climate", u"Heating/Cooling",
    u"Fuels",          u"Envelope",     u"Lighting",       u"Windows/DSM"};

// Each entry pairs a tab number with a text. A tab may occur twice, as 1 and 3 do, or not at all,
// as 0 does not, so the entries have to be matched by their tab number and never by their
// position. Tab 1, for example, has Size and Vintage, in the order of its groups thesize and
// Theyr.
const TabHeading k_headings[] = {
    {1, u"Size"}, {1, u"Vintage"}, {3, u"Heating"}, {3, u"Cooling"}, {6, kLightingHeading}};

} // namespace

// Direct indexing with no range check: g must be one of the groups that have a row, as nothing
// here turns a bad value away. For G::zone, the sixth row, gi() has to give 5. The reference is
// into the constant table, so it stays valid after the call and may be kept.
const GroupDef& groupDef(G g) {
    return k_groups[gi(g)];
}

// The way from a group's name, as text, back to its entry. The comparison is exact and
// case-sensitive, and the names follow no single style: "Theyr" and "theRegion" are found, "theyr"
// and "TheRegion" are not. The pointer is into the table and is not the caller's to delete.
const GroupDef* findGroup(QStringView name) {
    for (const GroupDef& d : k_groups)
        if (name == QStringView(d.name))
            return &d;
    // An unknown or empty name ends here, so callers have to test the result before using it.
    return nullptr;
}

// A view of the table itself, without a copy, in the same order that groupDef indexes. The
// position of an entry in the span is therefore its gi() value.
std::span<const GroupDef> allGroups() {
    return k_groups;
}

// Gives the box's text exactly as the table has it, including the trailing blank of "Any Building
// Size ", so comparisons with a trimmed text can fail. Captions are not unique within a group:
// bulbs has "None" at 1, 6, 11, 16 and 21, told apart only by the lamp heading in the row. A box
// is therefore identified by group and number, not by caption.
QString caption(G g, int index) {
    const GroupDef& d = groupDef(g);
    // The test has to come before box(), which is asked only for numbers the group has. Bulbs
    // starts at 1, so its number 0 has no row to read.
    return d.has(index) ? QString::fromUtf16(d.box(index).caption) : QString();
}

// Gives the condition a box stands for, as query text. A null result has two meanings: there is no
// such box, or the box has no condition in the table. The second holds for box 0 of most groups
// and for every box of the Code groups thesize, Theyr, theRegion and zone, so a caller cannot take
// null as proof of a bad number. Box 0 of Electricity, Gas and Oil does have a condition, which
// joins the four uses of that fuel with or.
QString predicate(G g, int index) {
    const GroupDef& d = groupDef(g);
    // The order matters: has() guards box(), and the null test then separates a box without a
    // condition from one with text to convert.
    if (!d.has(index) || !d.box(index).predicate)
        return QString();
    // The text comes back as written, without brackets around it. Material box 6 is a bare "or" of
    // two tests, and since AND binds tighter than OR in SQL, a caller that joins it to another
    // condition has to bracket it first. Codes are quoted and keep their leading zero, as in "06",
    // so they compare as text; the bulbs percentages are plain numbers. Box 8 of bulbs, for
    // example, gives fluorp5 between 26 and 50.
    return QString::fromUtf16(d.box(index).predicate);
}

// Only the zone group has definitions, so the group is fixed and the number alone picks the row: 5
// gives "2,000 CDD or more and < 4,000 HDD". This is wording to show and not a condition to run;
// the zone boxes have no predicate.
QString zoneDefinition(int index) {
    const GroupDef& d = groupDef(G::zone);
    // Box 0, "Any Climate Zone", exists but has no definition, so it needs the second test and
    // gives a null QString just as a number outside 0 to 5 does.
    if (!d.has(index) || !d.box(index).definition)
        return QString();
    return QString::fromUtf16(d.box(index).definition);
}

// Takes the zero-based tab number of k_groups, so 6 gives "Lighting".
QString tabCaption(int tab) {
    // Both ends are tested before the array is read, so -1 and kCriteriaTabs itself give a null
    // QString instead of a read outside the array.
    return tab >= 0 && tab < kCriteriaTabs ? QString::fromUtf16(k_tabCaptions[tab]) : QString();
}

// A view of the constant table without a copy, valid after the call. It holds the headings of all
// tabs together, so a caller building one tab has to pick out the entries with that tab's number.
std::span<const TabHeading> tabHeadings() {
    return k_headings;
}

} // namespace kesta
