#include "criteria/describe.h"

#include "criteria/composer.h"

#include <QStringList>
#include <algorithm>
#include <map>
#include <set>

namespace kesta {
namespace {

// The groups in the order a reader names a set (what, whose, where, how large, how old, then
// its equipment, fuels, envelope and lighting), each with the word that tells its captions
// from the same captions of other groups. The fuels come in after the cooling equipment.
struct Part {
    G group;
    const char16_t* label;
};
const Part kParts[] = {
    {G::PBA, u"Activity"},
    {G::owner, u"Owner"},
    {G::theRegion, u"Region"},
    {G::zone, u"Climate"},
    {G::thesize, u"Size"},
    {G::Theyr, u"Vintage"},
    {G::HeatEquip, u"Heating"},
    {G::ac, u"Cooling"},
    {G::Fuels, nullptr},
    {G::Material, u"Walls"},
    {G::roof, u"Roof"},
    {G::bulbs, u"Lighting"},
    {G::special, u"Special lighting"},
    {G::DSM, u"Windows/DSM"},
};

const QString kSeparator = QStringLiteral(" \u00b7 ");
const QString kComma = QStringLiteral(", ");

QString groupLabel(G g) {
    for (const Part& p : kParts)
        if (p.group == g && p.label)
            return QString::fromUtf16(p.label);
    return groupDef(g).qname();
}

/// The word for the place of a box: its group's, or for a lamp band its frame's.
QString placeLabel(G g, int index) {
    if (const char16_t* frame = groupDef(g).box(index).frame)
        return QString::fromUtf16(frame) + QStringLiteral(" lighting");
    return groupLabel(g);
}

/// Whether a caption stands in more than one place (group, or frame of lamp bands), the any
/// boxes and the fuels, which read their own way, aside.
bool sharedCaption(const QString& text) {
    static const std::set<QString> shared = [] {
        std::map<QString, std::set<QString>> places;
        for (const GroupDef& d : allGroups()) {
            if (d.kind == GroupKind::FuelUse || d.kind == GroupKind::AnyOnly)
                continue;
            for (const BoxDef& b : d.boxes) {
                if (b.index == d.anyIndex && d.anyGroup == d.id)
                    continue;
                places[QString::fromUtf16(b.caption)].insert(placeLabel(d.id, b.index));
            }
        }
        std::set<QString> out;
        for (const auto& [caption, where] : places)
            if (where.size() > 1)
                out.insert(caption);
        return out;
    }();
    return shared.count(text) > 0;
}

/// A box's caption, after the word for its place where the caption alone would not tell it:
/// a caption other places use too, and every lamp band ("1 - 25%" says nothing of the lamp).
QString boxWords(G g, int index) {
    const QString text = caption(g, index);
    const bool band = groupDef(g).box(index).frame != nullptr;
    return band || sharedCaption(text) ? placeLabel(g, index) + QStringLiteral(": ") + text : text;
}

QString groupWords(const GroupCondition& c) {
    // A group that restricts with no box ticked selects nothing the composer can write.
    if (c.boxes.empty())
        return groupLabel(c.group) + QStringLiteral(": none");
    QStringList words;
    for (int i : c.boxes)
        words << boxWords(c.group, i);
    return words.join(kComma);
}

/// "Electricity", "Natural Gas", "Fuel Oil": the any-use box's caption without its "Any ".
QString fuelName(G g) {
    QString name = caption(g, 0);
    if (name.startsWith(QLatin1String("Any ")))
        name = name.mid(4);
    return name;
}

/// The fuels as the clause joins them: OR between fuels, AND between the uses of one.
QString fuelWords(const std::vector<GroupCondition>& fuels) {
    QStringList each;
    for (const GroupCondition& f : fuels) {
        QStringList uses;
        for (int i : f.boxes)
            if (i != 0)
                uses << caption(f.group, i);
        QString words = fuelName(f.group);
        if (!uses.isEmpty())
            words += QStringLiteral(" for ") + uses.join(QStringLiteral(" and "));
        each << words;
    }
    return QStringLiteral("uses ") + each.join(QStringLiteral(" or "));
}

} // namespace

QString describeCriteria(const Criteria& boxes) {
    const ClauseParts parts = clauseParts(boxes);
    QStringList out;
    for (const Part& p : kParts) {
        if (p.group == G::Fuels) {
            if (!parts.fuels.empty())
                out << fuelWords(parts.fuels);
            continue;
        }
        const auto it = std::find_if(parts.groups.begin(), parts.groups.end(),
                                     [&](const GroupCondition& c) { return c.group == p.group; });
        if (it != parts.groups.end())
            out << groupWords(*it);
    }
    return out.isEmpty() ? QStringLiteral("All buildings") : out.join(kSeparator);
}

QString unknownCriteriaText() {
    return QStringLiteral("criteria unknown");
}

QString describedLine(const Criteria& boxes, bool shownRead, bool stale) {
    if (stale)
        return describeCriteria(boxes) + QStringLiteral(" (not yet shown)");
    return shownRead ? describeCriteria(boxes) : unknownCriteriaText();
}

} // namespace kesta
