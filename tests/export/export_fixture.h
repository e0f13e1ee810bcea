/*
 * Fills a MainState with one fixed set of boxes, panel values and grid cells, and supplies the
 * texts that the export and copy code should make of it. The expected texts are written out as
 * literals and not computed from the state, so a mistake in the code under test cannot hide in
 * them. The two sides must therefore change together: a cell altered in fillSample needs the same
 * change in sampleSection, and a box the same in sampleCriteria.
 */
#pragma once
// The set on screen that the export and copy tests read: a few ticked criteria, the panel and
// some grid cells, the rest of the grids empty as before a set is shown.

#include "core/state.h"

#include <QString>

namespace kesta::test {

// Writes just the boxes and cells named here, so it needs a new MainState: whatever was set
// earlier stays and would turn up in the texts.
inline void fillSample(MainState& st) {
    Criteria& b = st.boxes;
    b.set(G::PBA, 0, 0);
    b.set(G::PBA, 7, 1);
    b.set(G::PBA, 5, 1);
    b.set(G::owner, 0, 0);
    b.set(G::owner, 2, 2);     // greyed: counts as ticked in a list
    b.set(G::theRegion, 0, 2); // a greyed any box is no ticked any box
    b.set(G::theRegion, 3, 1);
    b.set(G::Fuels, 0, 0);
    b.set(G::Gas, 0, 1);
    b.set(G::Electricity, 1, 1);
    b.set(G::lighting, 0, 0);
    b.set(G::bulbs, 2, 1);
    b.set(G::special, 3, 1);

    // In PanelBox order, which is not the order of the printed lines: 4,567 is third here but
    // fifth in sampleSection(0), after 12,345 and 10.0.
    const char* const panel[6] = {"1,234.50", "321", "4,567", "12,345", "10.0", "2,703.1"};
    for (int i = 0; i < 6; ++i)
        st.setPanel(static_cast<PanelBox>(i), QLatin1String(panel[i]));

    const char* const head[5] = {"Untitled", "T", "B", "S", "W"};
    const char* const elec[5] = {"Site Electricity", "1,234.00", "5.50", ".25", "12.00"};
    for (int c = 0; c < 5; ++c) {
        st.grid(0).setCell(0, c, QLatin1String(head[c]));
        st.grid(0).setCell(2, c, QLatin1String(elec[c]));
    }
    st.grid(1).setCell(0, 0, QStringLiteral("Untitled"));
    // Row 1 of this grid must not reach the text. sampleSection(2) goes from the heading row to
    // five blank rows, which are rows 2 to 6, and then to row 7 with 9.99.
    st.grid(1).setCell(1, 0, QStringLiteral("LEFT OUT"));
    st.grid(1).setCell(7, 4, QStringLiteral("9.99"));
    st.grid(2).setCell(0, 0, QStringLiteral("Untitled"));
    st.grid(2).setCell(5, 3, QStringLiteral("12.5"));
}

inline QString times(const char* s, int n) {
    return QString::fromLatin1(s).repeated(n);
}

inline QString sampleCriteria() {
    return QStringLiteral("Activities: \tLodging, Office\n\r"
                          "Owner: \tState Government\n\r"
                          "Regions: \tSouth\n\r"
                          "Climate Zones: \tAny Zone\n\r"
                          "Construction Dates: \tAny Construction Date\n\r"
                          "Building Size (Thousand Sq. Ft. Floorspace): \tAny Size\n\r"
                          "Heating Equipment: \tAny Heating Equipment\n\r"
                          "Cooling Equipment: \tAny Cooling Equipment\n\r"
                          "Fuel Types: \tAny Gas Equipment, Electric Main Heating\n\r"
                          "Exterior Wall Materials: \tAny Exterior Wall Material\n\r"
                          "Roofing Materials: \tAny Roof Material\n\r"
                          "Lighting: \t1 - 25%, Electronic Ballast\n\r"
                          "Windows/DSM: \tAny Windows or DSM Equipment\n\r"
                          "\n\r");
}

// Section 0 is the panel and sections 1 to 3 are grids 0 to 2. Blank rows keep one tab per column,
// five for the first two grids and four for the lighting grid. Other numbers give an empty string.
inline QString sampleSection(int s) {
    switch (s) {
    case 0:
        return QStringLiteral("General Building Data:\n\r"
                              "Estimated Number of Buildings (Thousands)\t1,234.50\n\r"
                              "Number of Buildings in Survey\t321\n\r"
                              "Estimated Total Floorspace (Million Sq. Ft.)\t12,345\n\r"
                              "Estimated Floorspace per Building (Thousand Sq. Ft.)\t10.0\n\r"
                              "Estimated Number of Workers (Thousands)\t4,567\n\r"
                              "Estimated Floorspace per Worker (Sq. Ft)\t2,703.1\n\r"
                              "\n\r");
    case 1:
        return QStringLiteral("\n\rFuels (Energy Consumption):\n\r"
                              "Untitled\tT\tB\tS\tW\t\n\r"
                              "\t\t\t\t\t\n\r"
                              "Site Electricity\t1,234.00\t5.50\t.25\t12.00\t\n\r") +
               times("\t\t\t\t\t\n\r", 5);
    case 2:
        return QStringLiteral("\n\rEnergy Expenditures:\n\r"
                              "Untitled\t\t\t\t\t\n\r") +
               times("\t\t\t\t\t\n\r", 5) + QStringLiteral("\t\t\t\t9.99\t\n\r");
    case 3:
        return QStringLiteral("\n\rLighting Equipment:\n\r"
                              "Untitled\t\t\t\t\n\r") +
               times("\t\t\t\t\n\r", 4) + QStringLiteral("\t\t\t12.5\t\n\r");
    }
    return {};
}

} // namespace kesta::test
