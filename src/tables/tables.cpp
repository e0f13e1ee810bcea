#include "tables/tables.h"

#include "survey/loaded.h"
#include "survey/percentiles.h"

#include "core/fields.h"
#include "core/saving.h"
#include "export/exportfile.h"
#include "export/text.h"
#include "results/grids.h"
#include "results/shading.h"
#include "results/withhold.h"

#include <QStringBuilder>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace kesta {
namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

const std::vector<TableDimension>& dimensions() {
    using K = TableDimension::Kind;
    static const std::vector<TableDimension> d = {
        {QStringLiteral("(none)"), K::None, G::PBA, {}},
        {QStringLiteral("Principal Activity"), K::Boxes, G::PBA, {}},
        {QStringLiteral("Owner"), K::Boxes, G::owner, {}},
        {QStringLiteral("Census Region"), K::Boxes, G::theRegion, {}},
        {QStringLiteral("Climate Zone"), K::Boxes, G::zone, {}},
        {QStringLiteral("Building Size (Sq. Ft.)"), K::Boxes, G::thesize, {}},
        {QStringLiteral("Construction Date"), K::Boxes, G::Theyr, {}},
        {QStringLiteral("Main Heating Fuel"), K::Classification, G::PBA,
         QStringLiteral("mainheat")},
    };
    return d;
}

// The format of each panel figure, in the order of Reliability::panel.
constexpr Fmt kPanelFormats[5] = {Fmt::Two, Fmt::Whole, Fmt::Whole, Fmt::One, Fmt::One};
// The lighting grid's columns: buildings, floorspace lit, percent lit.
constexpr Fmt kLightingFormats[3] = {Fmt::Two, Fmt::Whole, Fmt::One};

struct Measures {
    std::vector<TableMeasure> list;
    int energyPerSqft = 0;
};

const Measures& measures() {
    static const Measures m = [] {
        Measures out;
        for (const FigureDef& f : reliabilityFigures()) {
            TableMeasure t;
            t.measure = f.measure;
            if (f.grid < 0) {
                t.caption = panelFigureName(f.row);
                t.format = kPanelFormats[f.row];
                t.tenths = f.row == 0; // the panel's B: thousand buildings rounded to tenths
            } else {
                t.caption = MainState::tab2Caption(f.grid) + QStringLiteral(": ") +
                            gridHeading(f.grid, f.row, 0) + QStringLiteral(", ") +
                            gridHeading(f.grid, 0, f.col);
                t.format = f.grid == 2 ? kLightingFormats[f.col - 1] : Fmt::Two;
            }
            if (f.id == QLatin1String("consumption:7:3"))
                out.energyPerSqft = static_cast<int>(out.list.size());
            out.list.push_back(std::move(t));
        }
        // Last, so that the figures above keep their indices.
        const auto pm = percentileMeasures();
        for (std::size_t i = 0; i < pm.size(); ++i) {
            TableMeasure t;
            t.caption = QStringLiteral("Median: ") + pm[i].caption;
            t.format = Fmt::Two;
            t.median = static_cast<int>(i);
            out.list.push_back(std::move(t));
        }
        return out;
    }();
    return m;
}

/// The figure as its cell shows it: the building count first rounded to tenths as the panel
/// reads its B back.
double shownFigure(const TableMeasure& m, double v) {
    return m.tenths ? shownValue(format(v, Fmt::One)) : v;
}

bool shows(const CellEstimate& c) {
    return c.records > 0 && std::isfinite(c.figure.estimate);
}

const QString& tab() {
    static const QString t = QStringLiteral("\t");
    return t;
}

/// One block of the copy text: a title line, a heading line, a line per row.
QString block(const TwoWayTable& t, const QString& title,
              const std::function<QString(int, int)>& field) {
    const TableDimension& rows = tableDimensions()[t.choice.row];
    QString out = title + kNL;
    out += (rows.kind == TableDimension::Kind::None ? QString() : rows.caption) + tab();
    for (const QString& c : t.cols)
        out += asField(c) + tab();
    out += kNL;
    for (int r = 0; r < t.rows.size(); ++r) {
        out += asField(t.rows.at(r)) + tab();
        for (int c = 0; c < t.cols.size(); ++c)
            out += asField(field(r, c)) + tab();
        out += kNL;
    }
    return out + kNL;
}

/// The format of a standard error: that of its figure, a whole number taking one decimal so
/// that an error below one half still shows.
Fmt seFormat(Fmt f) {
    return f == Fmt::Whole || f == Fmt::Plain ? Fmt::One : f;
}

} // namespace

std::span<const TableDimension> tableDimensions() {
    return dimensions();
}

std::span<const TableMeasure> tableMeasures() {
    return measures().list;
}

int defaultTableMeasure() {
    return measures().energyPerSqft;
}

TableChoice defaultTableChoice() {
    return {1, 3, defaultTableMeasure()};
}

QString unclassifiedCaption() {
    return QStringLiteral("Not classified");
}

QString marginCaption() {
    return QStringLiteral("Total");
}

DimensionCodes dimensionCodes(const SurveyStore& store, const BoxBitmaps& bitmaps, int d) {
    const TableDimension& dim = tableDimensions()[static_cast<size_t>(d)];
    DimensionCodes out;
    const std::size_t n = store.records();
    switch (dim.kind) {
    case TableDimension::Kind::None:
        out.labels << marginCaption();
        out.codes.assign(n, 0);
        break;
    case TableDimension::Kind::Boxes: {
        // Boxes from the last to the first, so that a record selected by several (none of the
        // classifications' boxes overlap, but a foreign table may) lands in the first.
        const GroupDef& g = groupDef(dim.group);
        const int first = std::max(g.first, 1);
        const int count = g.last - first + 1;
        out.codes.assign(n, static_cast<std::uint8_t>(count));
        bool any = false;
        for (int i = g.last; i >= first; --i) {
            const RecordSet* box = bitmaps.box(dim.group, i);
            if (!box)
                continue;
            any = true;
            const auto code = static_cast<std::uint8_t>(i - first);
            box->forEach([&](std::size_t k) { out.codes[k] = code; });
        }
        if (!any)
            throw Error(QStringLiteral("The survey table %1 cannot be classified by %2.")
                            .arg(store.path(), dim.caption));
        for (int i = first; i <= g.last; ++i)
            out.labels << caption(dim.group, i);
        // Most tables classify every record: a category that holds none would only cost its
        // cells in every table.
        if (std::find(out.codes.begin(), out.codes.end(), count) != out.codes.end())
            out.labels << unclassifiedCaption();
        break;
    }
    case TableDimension::Kind::Classification: {
        const Classification* c = store.classification(dim.classification);
        if (!c)
            throw Error(QStringLiteral("The survey table %1 cannot be classified by %2.")
                            .arg(store.path(), dim.caption));
        for (int v = 0; v < static_cast<int>(c->values.size()); ++v) {
            const QString label = c->label(v);
            out.labels << (label.isEmpty() ? unclassifiedCaption() : label);
        }
        out.codes.assign(c->codes.begin(), c->codes.end());
        break;
    }
    }
    return out;
}

TableSurvey::TableSurvey(std::shared_ptr<const SurveyStore> store,
                         std::shared_ptr<const BoxBitmaps> bitmaps)
    : m_store(std::move(store)), m_bitmaps(std::move(bitmaps)), m_codes(tableDimensions().size()) {}

std::shared_ptr<const DimensionCodes> TableSurvey::codes(int d) const {
    if (d < 0 || static_cast<size_t>(d) >= m_codes.size())
        throw Error(QStringLiteral("There is no classification %1 for a table.").arg(d));
    const std::lock_guard lock(m_mutex);
    auto& c = m_codes[static_cast<size_t>(d)];
    if (!c)
        c = std::make_shared<const DimensionCodes>(dimensionCodes(*m_store, *m_bitmaps, d));
    return c;
}

std::shared_ptr<const TableSurvey> tableSurvey(const QString& path, const WorkOptions& options) {
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<const TableSurvey>> loaded;
    const std::lock_guard lock(mutex);
    auto& s = loaded[path];
    // The window's loaded survey reads the same file: one read serves both.
    SurveyData d = sharedSurvey(path, options);
    if (!s || &s->store() != d.store.get())
        s = std::make_shared<const TableSurvey>(std::move(d.store), std::move(d.bitmaps));
    return s;
}

TwoWayTable twoWayTable(const TableSurvey& survey, const Criteria& boxes, const TableChoice& choice,
                        const WorkOptions& options) {
    const int dims = static_cast<int>(tableDimensions().size());
    if (choice.row < 0 || choice.row >= dims || choice.col < 0 || choice.col >= dims ||
        choice.measure < 0 || choice.measure >= static_cast<int>(tableMeasures().size()))
        throw Error(QStringLiteral("There is no such table."));
    TwoWayTable t;
    t.choice = choice;
    t.criteria = criteriaText(boxes);
    t.design.approximateDesign = survey.store().approximateDesign();
    const std::optional<RecordSet> domain = survey.bitmaps().select(boxes);
    if (!domain) {
        t.valid = false;
        t.rows << marginCaption();
        t.cols << marginCaption();
        t.cells.resize(1);
        return t;
    }
    const auto rowCodes = survey.codes(choice.row);
    const auto colCodes = survey.codes(choice.col);
    const int nr = static_cast<int>(rowCodes->labels.size());
    const int nc = static_cast<int>(colCodes->labels.size());
    const TableMeasure& m = tableMeasures()[choice.measure];
    const CrossTable x =
        m.median >= 0
            ? medianTable(survey.store(), *domain, {m.median, PercentileWeight::Buildings, false},
                          rowCodes->codes, nr, colCodes->codes, nc, options)
            : crossTable(survey.store(), *domain, m.measure, rowCodes->codes, nr, colCodes->codes,
                         nc, options);

    // The categories that hold buildings of the set; "(none)" has only the margin.
    auto kept = [&](int d, const std::vector<CellEstimate>& margins, const QStringList& labels,
                    QStringList& captions) {
        std::vector<int> out;
        if (tableDimensions()[static_cast<size_t>(d)].kind != TableDimension::Kind::None)
            for (int i = 0; i < static_cast<int>(margins.size()); ++i)
                if (margins[static_cast<size_t>(i)].records > 0) {
                    out.push_back(i);
                    captions << labels.at(i);
                }
        captions << marginCaption();
        return out;
    };
    const std::vector<int> rows = kept(choice.row, x.rowMargins, rowCodes->labels, t.rows);
    const std::vector<int> cols = kept(choice.col, x.colMargins, colCodes->labels, t.cols);
    t.cells.reserve(static_cast<size_t>(t.rows.size() * t.cols.size()));
    for (int r : rows) {
        for (int c : cols)
            t.cells.push_back(x.cell(r, c));
        t.cells.push_back(x.rowMargins[static_cast<size_t>(r)]);
    }
    for (int c : cols)
        t.cells.push_back(x.colMargins[static_cast<size_t>(c)]);
    t.cells.push_back(x.total);
    t.design = x.design;
    return t;
}

QString tableCellText(const TwoWayTable& t, int r, int c, bool withhold) {
    const CellEstimate& e = t.at(r, c);
    if (!shows(e))
        return {};
    if (withhold && tableCellWithheld(t, r, c))
        return withheldMark();
    const TableMeasure& m = t.measure();
    return format(shownFigure(m, e.figure.estimate), m.format);
}

bool tableCellWithheld(const TwoWayTable& t, int r, int c) {
    const CellEstimate& e = t.at(r, c);
    return shows(e) && withheld(e.figure.rse, static_cast<double>(e.records));
}

namespace {
/// One number of a cell's figure; NaN where the cell shows none.
double cellNumber(const TwoWayTable& t, int r, int c, double Figure::*number) {
    const CellEstimate& e = t.at(r, c);
    return shows(e) ? e.figure.*number : kNone;
}
} // namespace

double tableCellValue(const TwoWayTable& t, int r, int c) {
    return cellNumber(t, r, c, &Figure::estimate);
}

double tableCellSe(const TwoWayTable& t, int r, int c) {
    return cellNumber(t, r, c, &Figure::se);
}

double tableCellLow(const TwoWayTable& t, int r, int c) {
    return cellNumber(t, r, c, &Figure::low);
}

double tableCellHigh(const TwoWayTable& t, int r, int c) {
    return cellNumber(t, r, c, &Figure::high);
}

int tableCellFlag(const TwoWayTable& t, int r, int c) {
    const CellEstimate& e = t.at(r, c);
    return shows(e) ? e.figure.flag : 0;
}

bool tableCellFew(const TwoWayTable& t, int r, int c) {
    const std::size_t n = t.at(r, c).records;
    return n > 0 && n < std::size_t(kFewSurveyed);
}

QString tableCellTip(const TwoWayTable& t, int r, int c, bool withhold) {
    QStringList where;
    if (tableDimensions()[t.choice.row].kind != TableDimension::Kind::None)
        where << t.rows.at(r);
    if (tableDimensions()[t.choice.col].kind != TableDimension::Kind::None)
        where << t.cols.at(c);
    QString tip = where.isEmpty() ? marginCaption() : where.join(QStringLiteral(", "));
    const CellEstimate& e = t.at(r, c);
    if (e.records == 0)
        return tip + QStringLiteral("\nNo surveyed buildings");
    Figure f = e.figure;
    f.label = t.measure().caption;
    f.n = static_cast<int>(std::min<std::size_t>(e.records, std::numeric_limits<int>::max()));
    tip += QLatin1Char('\n') + figureTip(f, true);
    if (tableCellFew(t, r, c))
        tip += QStringLiteral("\nFewer than %1 surveyed buildings").arg(kFewSurveyed);
    if (withhold && tableCellWithheld(t, r, c))
        tip += QLatin1Char('\n') + withheldReason(f.rse, static_cast<double>(e.records));
    return tip;
}

QString tableTitle(const TwoWayTable& t) {
    const TableDimension& rows = tableDimensions()[t.choice.row];
    const TableDimension& cols = tableDimensions()[t.choice.col];
    QStringList by;
    for (const TableDimension* d : {&rows, &cols})
        if (d->kind != TableDimension::Kind::None)
            by << d->caption;
    const QString what = t.measure().caption;
    return by.isEmpty() ? what : what + QStringLiteral(" by ") + by.join(QStringLiteral(" and "));
}

QString tableLegend() {
    return QStringLiteral("Shaded: relative standard error (RSE) 25-50%, or over 50% (darker; use "
                          "with caution). * fewer than %1 surveyed buildings. An empty cell has "
                          "no surveyed buildings.")
        .arg(kFewSurveyed);
}

QString tableWithheldLegend() {
    return withheldMark() +
           QStringLiteral(": withheld, an RSE over %1% or fewer than %2 surveyed buildings.")
               .arg(kWithheldRse)
               .arg(kFewSurveyed);
}

QString tableText(const TwoWayTable& t, bool withhold) {
    QString out = tableTitle(t) + kNL;
    out += QStringLiteral("Set: ") + tab() + asField(t.set) + kNL + kNL;
    out += t.criteria;
    const TableMeasure& m = t.measure();
    out += block(t, QStringLiteral("Estimates:"),
                 [&](int r, int c) { return tableCellText(t, r, c, withhold); });
    out += block(t, QStringLiteral("Standard Errors:"), [&](int r, int c) {
        const double se = tableCellSe(t, r, c);
        if (std::isnan(se))
            return QString();
        return withhold && tableCellWithheld(t, r, c) ? withheldMark()
                                                      : format(se, seFormat(m.format));
    });
    out += block(t, QStringLiteral("Relative Standard Errors (%):"), [&](int r, int c) {
        const CellEstimate& e = t.at(r, c);
        return shows(e) && std::isfinite(e.figure.rse) ? format(e.figure.rse, Fmt::One) : QString();
    });
    out += block(t, QStringLiteral("Surveyed Buildings:"),
                 [&](int r, int c) { return QString::number(t.at(r, c).records); });
    QString legend = tableLegend();
    if (withhold)
        legend += QLatin1Char(' ') + tableWithheldLegend();
    if (const QString note = designNote(t.design); !note.isEmpty())
        legend += QLatin1Char(' ') + note + QLatin1Char('.');
    return out + legend + kNL;
}

User::SaveRequest tableSaveRequest() {
    return tableFileRequest(QStringLiteral("Export Two-Way Table"), QStringLiteral("KESTATAB.xls"));
}

QString exportTwoWayTable(Context& ctx, const TwoWayTable& t, bool withhold) {
    const QString dialog = QStringLiteral("table");
    const std::optional<User::SaveAnswer> chosen = askSavePath(ctx, dialog, tableSaveRequest());
    if (!chosen)
        return {};
    const QString why = saveExport(ctx, dialog, chosen->path, tableText(t, withhold));
    if (!why.isNull()) {
        reportUnwritten(ctx, chosen->path, why);
        return {};
    }
    return chosen->path;
}

} // namespace kesta
