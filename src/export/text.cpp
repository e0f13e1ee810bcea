/*
 * Builds the criteria and results as tab-separated text from fixed tables that set the order,
 * headings and extent of each part. criteriaText() turns each row of `kLines` into one line
 * through groupText(); resultsSection() has buildSection() read the panel or one of the grids. The
 * workbook layout in workbook.cpp recognises headings by their punctuation and tabs, so both
 * belong to the format.
 */
#include "export/text.h"

#include "core/catalogue.h"
#include "core/fields.h"

namespace kesta {
namespace {

const QChar kTab = QLatin1Char('\t');
const QString kSep = QStringLiteral(", ");

struct Line {
    const char* heading;
    // Box 0 of this group is the any box; for lighting it lies in a different group from the boxes
    // that are listed.
    G anyGroup;
    const char* anyPhrase;
    G group;  // the boxes listed when the any box is not ticked
    G group2; // a second group listed after the first (lighting), else the same as `group`
};

// Each heading must keep its closing colon and space: layOut() makes a criteria heading bold by
// that ending.
const Line kLines[] = {
    {"Activities: ", G::PBA, "Any Actvity", G::PBA, G::PBA},
    {"Owner: ", G::owner, "Any Owner", G::owner, G::owner},
    {"Regions: ", G::theRegion, "Any Region", G::theRegion, G::theRegion},
    {"Climate Zones: ", G::zone, "Any Zone", G::zone, G::zone},
    {"Construction Dates: ", G::Theyr, "Any Construction Date", G::Theyr, G::Theyr},
    {"Building Size (Thousand Sq. Ft. Floorspace): ", G::thesize, "Any Size", G::thesize,
     G::thesize},
    {"Heating Equipment: ", G::HeatEquip, "Any Heating Equipment", G::HeatEquip, G::HeatEquip},
    {"Cooling Equipment: ", G::ac, "Any Cooling Equipment", G::ac, G::ac},
    {"Fuel Types: ", G::Fuels, "Any Fuels", G::Fuels, G::Fuels},
    {"Exterior Wall Materials: ", G::Material, "Any Exterior Wall Material", G::Material,
     G::Material},
    {"Roofing Materials: ", G::roof, "Any Roof Material", G::roof, G::roof},
    {"Lighting: ", G::lighting, "Any Lighting Equipment", G::bulbs, G::special},
    {"Windows/DSM: ", G::DSM, "Any Windows or DSM Equipment", G::DSM, G::DSM},
};

// Fuel parts in the order the text names them.
struct FuelPart {
    G group;
    const char* anyPhrase;
    const char* prefix;
};
const FuelPart kFuelParts[] = {
    {G::Gas, "Any Gas Equipment", "Gas "},
    {G::Electricity, "Any Electric Equipment", "Electric "},
    {G::Oil, "Any Fuel Oil Equipment", "Fuel Oil "},
};

// The ticked boxes of a group from index 1 on (a greyed box counts as ticked).
void tickedCaptions(const Criteria& b, G g, QStringList& out, const QString& prefix = {}) {
    const GroupDef& d = groupDef(g);
    // Index 0 is the any box, which groupText() and fuelText() handle themselves.
    for (int i = std::max(1, d.first); i <= d.last; ++i)
        if (b.ticked(g, i))
            out << prefix + caption(g, i);
}

QString fuelText(const Criteria& b) {
    QStringList items;
    for (const FuelPart& f : kFuelParts) {
        // Each fuel has its own any box, so one line can mix an any phrase for gas with single
        // electric captions.
        if (b.state(f.group, 0) == 1)
            items << QLatin1String(f.anyPhrase);
        else
            tickedCaptions(b, f.group, items, QLatin1String(f.prefix));
    }
    return items.join(kSep);
}

QString groupText(const Criteria& b, const Line& l) {
    // Only state 1 gives the phrase; with any other value the ticked boxes are listed, and none
    // ticked gives an empty text.
    if (b.state(l.anyGroup, 0) == 1)
        return QLatin1String(l.anyPhrase);
    if (l.group == G::Fuels)
        return fuelText(b);
    QStringList items;
    tickedCaptions(b, l.group, items);
    // Where both groups are the same, a second pass would list every caption twice.
    if (l.group2 != l.group)
        tickedCaptions(b, l.group2, items);
    return items.join(kSep);
}

struct PanelLine {
    const char* label;
    PanelBox box;
};
const PanelLine kPanelLines[] = {
    {"Estimated Number of Buildings (Thousands)", PanelBox::nbuildings},
    {"Number of Buildings in Survey", PanelBox::bldcount},
    {"Estimated Total Floorspace (Million Sq. Ft.)", PanelBox::floorspace},
    {"Estimated Floorspace per Building (Thousand Sq. Ft.)", PanelBox::floorspaceperbld},
    {"Estimated Number of Workers (Thousands)", PanelBox::nworkers},
    {"Estimated Floorspace per Worker (Sq. Ft)", PanelBox::floorspaceperworker},
};

struct GridSection {
    const char* title;
    int grid;
    // Last row and column are inclusive, so 7 and 4 mean eight rows of five cells.
    int lastRow;
    int lastCol;
    int skipRow; // a row left out, or -1
};
// Indexed by section - 1: export entry 2 (fuels) is section 1 and so takes element 0. A title
// stands alone on its line and ends in a colon, which is how layOut() finds it.
const GridSection kGridSections[3] = {
    {"Fuels (Energy Consumption):", 0, 7, 4, -1},
    {"Energy Expenditures:", 1, 7, 4, 1},
    {"Lighting Equipment:", 2, 5, 3, -1},
};

QString buildSection(const MainState& st, int section) {
    QString out;
    if (section == 0) {
        out += QStringLiteral("General Building Data:") + kNL;
        for (const PanelLine& p : kPanelLines)
            out += QLatin1String(p.label) + kTab + asField(st.panel(p.box)) + kNL;
        return out + kNL;
    }
    const GridSection& s = kGridSections[section - 1];
    const Grid& g = st.grid(s.grid);
    out += kNL + QLatin1String(s.title) + kNL;
    for (int r = 0; r <= s.lastRow; ++r) {
        if (r == s.skipRow)
            continue;
        // The tab after the last cell leaves an empty final field, by which layOut() knows the row
        // below a title as the grid's heading.
        for (int c = 0; c <= s.lastCol; ++c)
            out += asField(g.cell(r, c)) + kTab;
        out += kNL;
    }
    return out;
}

} // namespace

QString criteriaText(const MainState& st) {
    return criteriaText(st.boxes);
}

QString criteriaText(const Criteria& boxes) {
    QString out;
    for (const Line& l : kLines)
        out += QLatin1String(l.heading) + kTab + asField(groupText(boxes, l)) + kNL;
    return out + kNL;
}

QString resultsSection(Context& ctx, int section) {
    // Also keeps `section - 1` inside `kGridSections`.
    if (section < 0 || section > 3)
        return {};
    QString out;
    // `out` is assigned only from a finished section, so a build that throws leaves it empty, not
    // half filled.
    reported(ctx, QStringLiteral("getgrids"), [&] { out = buildSection(ctx.st, section); });
    return out;
}

} // namespace kesta
