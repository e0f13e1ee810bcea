/*
 * Turns a place in the grids or the results panel into the texts that describe its sampling error.
 * placedFigure() finds the figure; figureDetails() words that one figure, and columnFigures()
 * lists it among the others of its column or of the panel. Both give nothing when the place has no
 * figure, and detailsHint() supplies a sentence for that case. Headings come from the grids in
 * MainState, numbers from the Reliability passed in.
 */
#include "results/details.h"

#include "results/shading.h"

#include <QLocale>
#include <cmath>

namespace kesta {
namespace {

const QLocale& english() {
    // Fixed to US English, so digit grouping does not follow the system's settings.
    static const QLocale l(QLocale::English, QLocale::UnitedStates);
    return l;
}

QString capitalised(QString s) {
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

} // namespace

const Figure* placedFigure(const Reliability& r, const FigurePlace& place) {
    // The panel row is checked before the cast, so a row outside the panel gives null and not an
    // invalid PanelBox.
    if (place.isPanel())
        return place.row >= 0 && place.row < kPanelBoxes
                   ? panelFigure(r, static_cast<PanelBox>(place.row))
                   : nullptr;
    return cellFigure(r, place.grid, place.row, place.col);
}

std::optional<FigureDetails> figureDetails(const MainState& st, const Reliability& r,
                                           const FigurePlace& place) {
    const Figure* f = placedFigure(r, place);
    if (!f)
        return std::nullopt;
    FigureDetails d;
    // The name the reliability table gives the figure, so that the two always agree.
    for (const ReliabilityRow& row : reliabilityRows(r))
        if (row.figure.id == f->id) {
            d.name = row.name;
            break;
        }
    // A figure that the table does not list falls back on its own label, and name and words are
    // then the same.
    if (d.name.isEmpty())
        d.name = capitalised(f->label);
    d.words = capitalised(f->label);
    const QString row = place.isPanel() ? QString() : st.grid(place.grid).cell(place.row, 0);
    const QString col = place.isPanel() ? QString() : st.grid(place.grid).cell(0, place.col);
    // A panel place lands here because both texts were left empty above; so does a cell whose row
    // or column has no heading.
    if (row.isEmpty() || col.isEmpty()) {
        d.heading = d.name;
        d.subheading = d.words;
    } else {
        d.heading = MainState::tab2Caption(place.grid) + QStringLiteral(": ") + row;
        d.subheading = col;
    }
    d.estimate = readableNumber(f->estimate);
    d.se = readableNumber(f->se);
    d.rse = readablePercent(f->rse);
    d.low = readableNumber(f->low);
    d.high = readableNumber(f->high);
    d.interval = intervalText(*f);
    d.df = english().toString(f->df);
    d.n = english().toString(f->n);
    // A design effect that is not a number is written as "n/a".
    d.deff = std::isnan(f->deff) ? QStringLiteral("n/a") : QString::number(f->deff, 'f', 2);
    d.flag = f->flag;
    d.reliability = f->flag > 0 ? flagText(*f) : QStringLiteral("RSE under 25%");
    // The unformatted values go along with the texts, which may be rounded.
    d.estimateValue = f->estimate;
    d.lowValue = f->low;
    d.highValue = f->high;
    return d;
}

std::vector<ColumnFigure> columnFigures(const MainState& st, const Reliability& r,
                                        const FigurePlace& place) {
    std::vector<ColumnFigure> out;
    const Figure* at = placedFigure(r, place);
    if (!at)
        return out;
    auto add = [&](const QString& heading, const Figure& f) {
        // The last field marks the entry that is the figure at the place asked about, matched by
        // id.
        out.push_back({heading, f.rse, readablePercent(f.rse), f.flag, f.id == at->id});
    };
    if (place.isPanel()) {
        // The first five panel figures are named by panelFigureName(), the rest by their own
        // labels.
        for (size_t i = 0; i < r.panel.size(); ++i)
            add(i < 5 ? panelFigureName(int(i)) : capitalised(r.panel[i].label), r.panel[i]);
        return out;
    }
    const Grid& g = st.grid(place.grid);
    // Row 0 holds the headings. Rows without a figure are skipped, so an entry's index in the list
    // is not its grid row.
    for (int row = 1; row < g.rows(); ++row)
        if (const Figure* f = cellFigure(r, place.grid, row, place.col))
            add(g.cell(row, 0).isEmpty() ? capitalised(f->label) : g.cell(row, 0), *f);
    return out;
}

QString columnName(const MainState& st, const FigurePlace& place) {
    if (place.isPanel())
        return QStringLiteral("Results panel");
    return MainState::tab2Caption(place.grid) + QStringLiteral(": ") +
           st.grid(place.grid).cell(0, place.col);
}

QString detailsHint(const MainState& st, const FigurePlace& place) {
    // The reasons go from general to particular: no set at all, then the recorded reason if there
    // is one, then the plain statement that the errors are not known.
    if (!st.reliability()) {
        if (st.shown().kind == ShownSet::Kind::None)
            return QStringLiteral("No set is shown yet.");
        return st.reliabilityUnavailable().isEmpty()
                   ? QStringLiteral("The sampling errors of this set are not known.")
                   : st.reliabilityUnavailable();
    }
    if (place.isPanel() && place.row == static_cast<int>(PanelBox::bldcount))
        return QStringLiteral("The surveyed buildings are counted, not estimated: they have no "
                              "sampling error.");
    return QStringLiteral("Select a figure in the grids or the panel, or rest the pointer on "
                          "one, to read its sampling error here.");
}

} // namespace kesta
