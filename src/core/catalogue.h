#pragma once
// The fixed vocabulary of criteria boxes: eighteen groups of numbered two-state boxes.

#include <QString>
#include <QStringView>
#include <span>

namespace kesta {

// Groups in catalogue order (the order of dumps and of the summary table).
enum class G {
    PBA,
    owner,
    thesize,
    Theyr,
    theRegion,
    zone,
    HeatEquip,
    ac,
    Fuels,
    Electricity,
    Gas,
    Oil,
    Material,
    roof,
    lighting,
    bulbs,
    special,
    DSM
};
inline constexpr int kGroupCount = 18;

enum class GroupKind {
    Predicate, // each ticked box contributes its predicate, joined by OR
    Code,      // one field compared with a code computed from the index
    FuelUse,   // predicates joined by AND within the fuel, fuels joined by OR
    AnyOnly    // a single any box governing other groups (Fuels, lighting)
};

struct BoxDef {
    int index;
    const char16_t* caption;
    const char16_t* predicate;  // nullptr for any boxes and code groups
    const char16_t* frame;      // bulbs only: the frame the box sits in
    const char16_t* definition; // zone only: degree-day definition
};

struct GroupDef {
    G id;
    const char16_t* name;
    int tab;
    int first;    // lowest index (1 for bulbs)
    int last;     // highest index
    G anyGroup;   // group holding the any box that governs this one
    int anyIndex; // always 0
    GroupKind kind;
    std::span<const BoxDef> boxes; // ascending index order
    const BoxDef& box(int index) const { return boxes[index - first]; }
    bool has(int index) const { return index >= first && index <= last; }
    QString qname() const { return QString::fromUtf16(name); }
};

const GroupDef& groupDef(G g);
const GroupDef* findGroup(QStringView name); // nullptr when unknown
std::span<const GroupDef> allGroups();

QString caption(G g, int index);
QString predicate(G g, int index);
QString zoneDefinition(int index);

// Tabs of the criteria tab strip.
inline constexpr int kCriteriaTabs = 8;
QString tabCaption(int tab); // without the "*" marker

// Headings and frames placed on tabs besides the boxes.
struct TabHeading {
    int tab;
    const char16_t* text;
};
std::span<const TabHeading> tabHeadings();
inline constexpr const char16_t* kBulbFrames[] = {u"Incandescent", u"Fluorescent",
                                                  u"Compact Flrscnt.", u"High Intensity", u"Other"};
inline constexpr const char16_t* kSpecialFrame = u"Special";
inline constexpr const char16_t* kLightingHeading =
    u"Percent of Floorspace Lit by Specific Equipment";

inline int gi(G g) {
    return static_cast<int>(g);
}

} // namespace kesta
