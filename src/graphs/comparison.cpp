/*
 * Draws Graph1 as pairs of bars, base beside case, for four fuels under the selected measure. The
 * base figures live in st.base by measure and fuel; resetBase fills them from the built-in table
 * and setBaseCommand replaces them with what the grids hold. The case figures are read from the
 * grids at each draw through kCaseColumns, which the base command uses too. The name of the base
 * is kept in the chart's caption, from which baseName takes it back.
 */
#include "graphs/comparison.h"

#include "core/gauge.h"
#include "core/numfmt.h"

namespace kesta {

namespace {

// National figures for all buildings, by measure (the "energy" entries of the measure list)
// and fuel (electricity, natural gas, fuel oil, district steam).
constexpr BaseValues kAllBuildings = {{{38.31, 31.92, 4.0, 5.45},
                                       {543, 452, 57, 77},
                                       {36.62, 30.52, 3.82, 5.21},
                                       {2609, 2174, 272, 371},
                                       {0.85, 0.15, 0.02, 0.03}}};

// Where the case values of each measure are read: grid and column, rows 2 to 5.
struct CaseColumn {
    int grid, col;
};
// Indexed by measure, in step with kUnits and the rows of kAllBuildings. Measure 4 is read from
// grid 1, the others from grid 0.
constexpr CaseColumn kCaseColumns[5] = {{0, 3}, {0, 2}, {0, 4}, {0, 1}, {1, 3}};

// The unit of each measure, the title of the value axis.
const char16_t* const kUnits[5] = {u"Thousand Btu per sq ft", u"Million Btu per building",
                                   u"Million Btu per worker", u"Trillion Btu",
                                   u"Dollars per sq ft"};

const char16_t* const kPointLabels[8] = {u"Base Elec.", u"Case Elec.", u"Base Gas",
                                         u"Case Gas",   u"Base Oil",   u"Case Oil",
                                         u"Base Steam", u"Case Steam"};

const QString kBaseCaption = QStringLiteral("Base = ");

void setBaseCaption(ChartModel& g, const QString& text) {
    g.setTextElement(1);
    g.setTextSize(100);
    g.setTextStyle(2);
    g.setCaption(text);
}

// Points 1 to 8 of Graph1: base and case bar of each fuel in turn.
void writePoints(ChartModel& g, const std::array<double, 4>& base,
                 const std::array<double, 4>& cases) {
    // Odd points take the base and even ones the case: points 3 and 4 both give fuel 1, its base
    // first. The current point has to be set before the value and label, which apply to it.
    for (int p = 1; p <= 8; ++p) {
        const int fuel = (p - 1) / 2;
        g.setCurrentPoint(p);
        g.setValue(p % 2 ? base[fuel] : cases[fuel]);
        g.setPointLabel(QString::fromUtf16(kPointLabels[p - 1]));
    }
}

} // namespace

void resetBase(Context& ctx) {
    ctx.st.base = kAllBuildings;
    setBaseCaption(ctx.st.chart(ChartId::Graph1), QStringLiteral("Base = All Buildings"));
    ctx.st.setBaseBoxes(Criteria());
}

void prepareComparisonChart(Context& ctx) {
    ChartModel& g = ctx.st.chart(ChartId::Graph1);
    g.setPointCount(8);
    for (int p = 1; p <= 7; p += 2) {
        g.setCurrentPoint(p);
        g.setColour(1);
        // The gauge runs 52, 56, 60, 64 here and 74 to 86 in the second loop, so it does not step
        // back.
        showgage(ctx, QStringLiteral("Creating Graphs"), 2 * p + 50);
    }
    for (int p = 2; p <= 8; p += 2) {
        g.setCurrentPoint(p);
        g.setColour(9);
        showgage(ctx, QStringLiteral("Creating Graphs"), 2 * p + 70);
    }
}

void drawComparison(Context& ctx) {
    MainState& st = ctx.st;
    ChartModel& g = st.chart(ChartId::Graph1);
    silent([&] {
        g.setVisible(true);
        st.chart(ChartId::Graph2).setVisible(false);
        st.chart(ChartId::timegraph).setVisible(false);
    });
    const Combo& measures = st.combo(2);
    const int m = measures.selected;
    silent([&] {
        const QString entry =
            m >= 0 && m < measures.entries.size() ? measures.entries.at(m) : QString();
        g.setTitle(QStringLiteral("Energy Use by Fuel Type (") + entry + QLatin1Char(')'));
    });
    std::array<double, 4> base{}, cases{};
    silent([&] {
        // Outside 0 to 4 both arrays stay zero, so the bars are still written, as zeros, and the
        // tables are not read out of bounds.
        if (m < 0 || m > 4)
            return;
        base = st.base[m];
        g.setAxisTitle(QString::fromUtf16(kUnits[m]));
        const Grid& grid = st.grid(kCaseColumns[m].grid);
        for (int f = 0; f < 4; ++f)
            cases[f] = shownValue(grid.cell(f + 2, kCaseColumns[m].col));
        // The cost measure replaces the title set above, whose wording speaks of energy use.
        if (m == 4)
            g.setTitle(QStringLiteral("Energy Cost by Fuel Type ($ Per Sq. Ft.)"));
    });
    silent([&] {
        g.setKind(3);
        g.setCurrentSet(1);
        writePoints(g, base, cases);
    });
    silent([&] {
        g.setTextElement(2);
        g.setTextSize(75);
        g.drawRequest(2);
    });
}

GridColumn comparisonCaseColumn(int measure) {
    if (measure < 0 || measure > 4)
        return {};
    return {kCaseColumns[measure].grid, kCaseColumns[measure].col};
}

int comparisonMeasure(const MainState& st) {
    if (st.combo(0).selected == 0 && st.combo(2).selected >= 0 && st.combo(2).selected <= 4)
        return st.combo(2).selected;
    return 0;
}

QString baseName(const MainState& st) {
    const QString caption = st.chart(ChartId::Graph1).caption();
    return caption.startsWith(kBaseCaption) ? caption.mid(kBaseCaption.size()) : QString();
}

void setBaseCommand(Context& ctx) {
    MainState& st = ctx.st;
    const QString name =
        ctx.user.input(QStringLiteral("New Base"), QStringLiteral("Enter a name for the new base:"),
                       st.listSelectedText());
    if (name.isEmpty())
        return;
    ChartModel& g = st.chart(ChartId::Graph1);
    // The limit covers the prefix too: its 7 characters leave 73 for the name.
    setBaseCaption(g, QString(kBaseCaption + name).left(80));
    // All five measures are taken over, not just the one on screen, so a later change of measure
    // still compares with this base.
    for (int m = 0; m < 5; ++m) {
        Grid& grid = st.grid(kCaseColumns[m].grid);
        for (int f = 0; f < 4; ++f) {
            const std::optional<double> v = readNumber(grid.cell(f + 2, kCaseColumns[m].col));
            // A cell that holds no number becomes 0 in the grid as well as in the base, so the two
            // agree.
            if (!v)
                grid.setCell(f + 2, kCaseColumns[m].col, QStringLiteral("0"));
            st.base[m][f] = v.value_or(0.0);
        }
    }
    const int m = comparisonMeasure(st);
    // The base was just read from the grid cells that supply the cases, so both bars of each fuel
    // get the same value.
    writePoints(g, st.base[m], st.base[m]);
    g.drawRequest(2);
    // The base is the set the grids show, whatever the boxes on screen say now.
    st.setBaseBoxes(st.shownBoxes());
}

} // namespace kesta
