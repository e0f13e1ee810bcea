/*
 * Builds two-way tables from the survey and turns a finished table into text, tooltips, a sheet
 * and chart data. tableSurvey() keeps one TableSurvey per database path, which holds each
 * dimension's record codes once they are worked out. twoWayTable() combines those codes with the
 * records the boxes select, drops the empty categories and stores the cells row by row, with the
 * margins last. The functions after it read that finished table by row and column. Dimensions and
 * measures are referred to by their index in two lists built on first use, so the order of those
 * lists matters.
 */
#include "tables/tables.h"

#include "survey/loaded.h"
#include "survey/percentiles.h"

#include "core/fields.h"
#include "core/saving.h"
#include "export/exportfile.h"
#include "export/text.h"
#include "results/grids.h"
#include "results/shading.h"
#include "results/topics.h"
#include "results/withhold.h"
#include "survey/shares.h"

#include <QStringBuilder>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numeric>

namespace kesta {
namespace {

// Stands for "no number" in a cell: tableSheet() leaves such a cell empty, and tableChart() gives
// it to withheld bars. Test for it with isnan, since NaN does not compare equal to itself.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// A table's choice of row and column is an index into this list. Inserting or reordering entries
// changes what a given index means, including the 1 and 3 in defaultTableChoice().
const std::vector<TableDimension>& dimensions() {
    using K = TableDimension::Kind;
    // dimensionCodes() reads the group for the Boxes kind alone and the classification's name for
    // the Classification kind alone, so the group given to "(none)" and to the heating fuel has no
    // effect there.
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

// The measures together with the index of the default one, which is found while the list is being
// built.
struct Measures {
    std::vector<TableMeasure> list;
    // Stays 0, the first measure, if no figure has the id looked for below.
    int energyPerSqft = 0;
};

// Built once, on the first call; later calls return the same object, so spans and references into
// the list stay good until the program ends.
const Measures& measures() {
    static const Measures m = [] {
        Measures out;
        for (const FigureDef& f : reliabilityFigures()) {
            TableMeasure t;
            t.measure = f.measure;
            t.caption = figureCaption(f.grid, f.row, f.col);
            t.format = figureFormat(f.grid, f.row, f.col);
            t.tenths = f.grid < 0 && f.row == 0; // the panel's B: thousand buildings in tenths
            t.topic = static_cast<int>(figureTopic(f.grid, f.row, f.col));
            t.unit = unitWords(figureUnit(f.grid, f.row, f.col));
            // Taken before the push, when the list's size is the index this measure is about to
            // get.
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
            // An index into percentileMeasures(). A value of 0 or more is what makes twoWayTable()
            // call medianTable() instead of crossTable().
            t.median = static_cast<int>(i);
            // The medians have no topic among the figures' own; their caption is the one
            // tableMeasureTopics() appends after the topic captions.
            t.topic = kTopics;
            t.unit = pm[i].unit;
            out.list.push_back(std::move(t));
        }
        return out;
    }();
    return m;
}

/// The figure as its cell shows it: the building count first rounded to tenths as the panel
/// reads its B back.
double shownFigure(const TableMeasure& m, double v) {
    // Formats the value and reads the text back, so that later formatting starts from the rounded
    // number: 4.26 becomes "4.3" and then 4.3. Other measures pass through unchanged.
    return m.tenths ? shownValue(format(v, Fmt::One)) : v;
}

bool shows(const CellEstimate& c) {
    // The common test for a cell that has a figure. Having buildings is not enough: a cell with
    // records but an estimate that is NaN or infinite counts as showing nothing.
    return c.records > 0 && std::isfinite(c.figure.estimate);
}

/// One block of the copy: a title line, a heading line, a line per row, then an empty line;
/// every field of the table's lines followed by a tab.
void block(Sheet& sheet, const TwoWayTable& t, const QString& title,
           const std::function<SheetCell(int, int)>& cell) {
    // The cell callback is called for the margins too, row by row, with the indices that
    // TwoWayTable::at() takes.
    const TableDimension& rows = tableDimensions()[t.choice.row];
    sheet.addRow({headingCell(title)});
    SheetRow heading{
        headingCell(rows.kind == TableDimension::Kind::None ? QString() : rows.caption)};
    for (const QString& c : t.cols) {
        heading.push_back(headingCell(c));
        heading.back().wrap = true;
    }
    // An empty last cell, so that the last caption is followed by a tab as well; the rows below
    // end the same way.
    heading.emplace_back();
    sheet.addRow(std::move(heading));
    for (int r = 0; r < t.rows.size(); ++r) {
        SheetRow row{headingCell(t.rows.at(r))};
        // The last row is the total, so its caption is bold too.
        row.front().bold = r + 1 == t.rows.size();
        for (int c = 0; c < t.cols.size(); ++c) {
            row.push_back(cell(r, c));
            // The margins, bold as the window shows them.
            row.back().bold = r + 1 == t.rows.size() || c + 1 == t.cols.size();
        }
        row.emplace_back();
        sheet.addRow(std::move(row));
    }
    sheet.addRow();
}

/// The fill of a shaded figure.
std::optional<Rgb> fillOf(int flag) {
    // Flag 0 means no shading and flag 1 takes the first colour, hence the minus one. A flag must
    // not exceed the number of colours in kShadingRgb.
    return flag > 0 ? std::optional<Rgb>(kShadingRgb[static_cast<size_t>(flag - 1)]) : std::nullopt;
}

/// The format of a standard error: that of its figure, a whole number taking one decimal so
/// that an error below one half still shows.
Fmt seFormat(Fmt f) {
    return f == Fmt::Whole || f == Fmt::Plain ? Fmt::One : f;
}

} // namespace

// A view of a list that lives as long as the program, so callers may keep it.
std::span<const TableDimension> tableDimensions() {
    return dimensions();
}

std::span<const TableMeasure> tableMeasures() {
    return measures().list;
}

int defaultTableMeasure() {
    return measures().energyPerSqft;
}

// The medians' caption goes last, matching the topic number measures() gives them.
QStringList tableMeasureTopics() {
    return topicCaptions() << QStringLiteral("Medians");
}

// Returns indices instead of a sorted list, so the measures keep the numbers that a TableChoice
// holds. The stable sort keeps the listed order within a topic: topics 2, 0, 2, 1 give the order
// 1, 3, 0, 2.
std::vector<int> tableMeasureOrder() {
    std::vector<int> order(tableMeasures().size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [](int a, int b) {
        return tableMeasures()[static_cast<size_t>(a)].topic <
               tableMeasures()[static_cast<size_t>(b)].topic;
    });
    return order;
}

// Seven captions, one for each way of showing a cell that tableShownText() handles.
QStringList tableShowCaptions() {
    return {QStringLiteral("Estimates"),
            QStringLiteral("Standard errors"),
            QStringLiteral("RSE (%)"),
            QStringLiteral("95% intervals"),
            QStringLiteral("Surveyed buildings"),
            QStringLiteral("Row percentages"),
            QStringLiteral("Column percentages")};
}

// Percentages need a measure that is a total, because twoWayTable() works out shares for no other.
// The index is checked for the percentages alone; the other ways of showing apply whatever the
// measure.
bool tableShowApplies(TableShow show, int m) {
    if (show != TableShow::RowPercent && show != TableShow::ColumnPercent)
        return true;
    return m >= 0 && m < static_cast<int>(tableMeasures().size()) &&
           tableMeasures()[static_cast<size_t>(m)].total();
}

// Principal Activity in the rows by Census Region in the columns, given as indices into
// dimensions().
TableChoice defaultTableChoice() {
    return {1, 3, defaultTableMeasure()};
}

QString unclassifiedCaption() {
    return QStringLiteral("Not classified");
}

QString marginCaption() {
    return QStringLiteral("Total");
}

// Gives every record a code that is an index into the labels, so the number of labels is also the
// number of categories the cross table is told to expect. Throws when the survey lacks what the
// dimension is classified by.
DimensionCodes dimensionCodes(const SurveyStore& store, const BoxBitmaps& bitmaps, int d) {
    const TableDimension& dim = tableDimensions()[static_cast<size_t>(d)];
    DimensionCodes out;
    const std::size_t n = store.records();
    switch (dim.kind) {
    case TableDimension::Kind::None:
        out.labels << marginCaption();
        out.codes.assign(n, 0);
        // One category holding every record, which lets a table without this dimension take the
        // same path as the others.
        break;
    case TableDimension::Kind::Boxes: {
        // Boxes from the last to the first, so that a record selected by several (none of the
        // classifications' boxes overlap, but a foreign table may) lands in the first.
        const GroupDef& g = groupDef(dim.group);
        // Codes count from 0 at the first box used, and a group that starts at box 0 is used from
        // box 1. Boxes 1 to 4 give a count of 4, codes 0 to 3, and code 4 for records in none of
        // them.
        const int first = std::max(g.first, 1);
        const int count = g.last - first + 1;
        // Every record starts as unclassified, the code just after the last box, and the loop
        // below overwrites those that a box selects. Codes are single bytes, so the count must
        // stay within 255.
        out.codes.assign(n, static_cast<std::uint8_t>(count));
        bool any = false;
        for (int i = g.last; i >= first; --i) {
            // A box without a record set is passed over here but still gets its label below;
            // leaving the label out would shift the captions of all later codes.
            const RecordSet* box = bitmaps.box(dim.group, i);
            if (!box)
                continue;
            any = true;
            const auto code = static_cast<std::uint8_t>(i - first);
            box->forEach([&](std::size_t k) { out.codes[k] = code; });
        }
        // Not one box of the group has a record set, so the table would hold nothing but
        // unclassified records.
        if (!any)
            throw Error(QStringLiteral("The survey table %1 cannot be classified by %2.")
                            .arg(store.path(), dim.caption));
        // Labels go in the order of the codes, first box first, although the codes were assigned
        // from the last box back. The unclassified label, if needed, then falls at position count,
        // its own code.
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
        // The labels follow the order of the classification's values, which the stored codes
        // index. A value without a label is shown as not classified, but it keeps its own
        // category.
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

// Starts with one empty slot per dimension; codes() fills a slot when its dimension is first asked
// for.
TableSurvey::TableSurvey(std::shared_ptr<const SurveyStore> store,
                         std::shared_ptr<const BoxBitmaps> bitmaps)
    : m_store(std::move(store)), m_bitmaps(std::move(bitmaps)), m_codes(tableDimensions().size()) {}

// Works out a dimension's codes on first use and hands the same object to later callers. If
// dimensionCodes() throws, the slot stays empty and the next call tries again.
std::shared_ptr<const DimensionCodes> TableSurvey::codes(int d) const {
    if (d < 0 || static_cast<size_t>(d) >= m_codes.size())
        throw Error(QStringLiteral("There is no classification %1 for a table.").arg(d));
    // Held while the codes are worked out, so that two threads asking for the same dimension do
    // not both do the work; the second waits and finds the slot filled.
    const std::lock_guard lock(m_mutex);
    auto& c = m_codes[static_cast<size_t>(d)];
    if (!c)
        c = std::make_shared<const DimensionCodes>(dimensionCodes(*m_store, *m_bitmaps, d));
    return c;
}

// The lock is held through the read, so callers on several threads take turns. If the read throws,
// for instance because it was cancelled, the entry for the path keeps what it had, possibly
// nothing, and the next call asks again.
std::shared_ptr<const TableSurvey> tableSurvey(const QString& path, const WorkOptions& options) {
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<const TableSurvey>> loaded;
    const std::lock_guard lock(mutex);
    auto& s = loaded[path];
    // The window's loaded survey reads the same file: one read serves both.
    SurveyData d = sharedSurvey(path, options);
    // A different store means the survey was loaded anew, and codes kept for the old store's
    // records must not be used with it. Tables still running on the old TableSurvey hold their own
    // pointer to it.
    if (!s || &s->store() != d.store.get())
        s = std::make_shared<const TableSurvey>(std::move(d.store), std::move(d.bitmaps));
    return s;
}

// Checks the choice, selects the records, classifies them both ways, estimates every cell, then
// copies the categories in use into the result. Throws Error for a choice that is out of range or
// has the same characteristic twice.
TwoWayTable twoWayTable(const TableSurvey& survey, const Criteria& boxes, const TableChoice& choice,
                        const WorkOptions& options) {
    const int dims = static_cast<int>(tableDimensions().size());
    if (choice.row < 0 || choice.row >= dims || choice.col < 0 || choice.col >= dims ||
        choice.measure < 0 || choice.measure >= static_cast<int>(tableMeasures().size()))
        throw Error(QStringLiteral("There is no such table."));
    // "(none)" by "(none)" is allowed and gives a single cell, the total.
    if (choice.row == choice.col &&
        tableDimensions()[static_cast<size_t>(choice.row)].kind != TableDimension::Kind::None)
        throw Error(QStringLiteral("The rows and the columns cannot both be %1.")
                        .arg(tableDimensions()[static_cast<size_t>(choice.row)].caption));
    TwoWayTable t;
    t.choice = choice;
    t.criteria = criteriaText(boxes);
    // Set here for the early return below; a table that is worked out gets the whole design from
    // the cross table further on.
    t.design.approximateDesign = survey.store().approximateDesign();
    // Without a record set the result is marked invalid but still has a "Total" row and column and
    // one cell, so at(0, 0) has something to refer to.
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
    // Counts of all categories, before the empty ones are dropped. The indices into the cross
    // table and the shares refer to these, not to the rows and columns of the finished table.
    const int nr = static_cast<int>(rowCodes->labels.size());
    const int nc = static_cast<int>(colCodes->labels.size());
    const TableMeasure& m = tableMeasures()[choice.measure];
    // Medians and ordinary figures both come back as a CrossTable, so everything after this treats
    // them alike, except the shares.
    const CrossTable x =
        m.median >= 0
            ? medianTable(survey.store(), *domain, {m.median, PercentileWeight::Buildings, false},
                          rowCodes->codes, nr, colCodes->codes, nc, options)
            : crossTable(survey.store(), *domain, m.measure, rowCodes->codes, nr, colCodes->codes,
                         nc, options);

    // The categories that hold buildings of the set; "(none)" has only the margin.
    auto kept = [&](int d, const std::vector<CellEstimate>& margins, const QStringList& labels,
                    QStringList& captions) {
        // Returns the kept categories' original indices and appends their captions, then the
        // margin's, so there is one caption more than there are indices. With categories 0 to 3
        // and none of the set's buildings in 1, it returns 0, 2, 3 and four captions.
        std::vector<int> out;
        // The single category of "(none)" holds the same records as the margin, so keeping it
        // would show the total twice.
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
    // Cells are stored row by row, each row ending in its margin, with the column margins and the
    // grand total as the last row. Two kept rows and three kept columns make 3 times 4, or 12
    // cells, the total at index 11.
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
    // For other measures both share lists stay empty, which tableCellShare() and tableSheet() take
    // to mean that there are no percentages.
    if (m.total()) {
        const TableShares shares = tableShares(survey.store(), *domain, m.measure, rowCodes->codes,
                                               nr, colCodes->codes, nc, options);
        // In the shares the margins stand at index nr and nc, just after the last category. Adding
        // these to the kept indices makes the loops below store the shares in the same order as
        // the cells, so one index serves both.
        std::vector<int> rowIndex = rows, colIndex = cols;
        rowIndex.push_back(nr); // the margins
        colIndex.push_back(nc);
        for (int r : rowIndex)
            for (int c : colIndex) {
                t.rowShares.push_back(shares.byRow.at(r, c));
                t.colShares.push_back(shares.byColumn.at(r, c));
            }
    }
    return t;
}

// An empty cell stays empty even when withholding is on; the mark appears only in place of a
// figure that would otherwise show.
QString tableCellText(const TwoWayTable& t, int r, int c, bool withhold) {
    const CellEstimate& e = t.at(r, c);
    if (!shows(e))
        return {};
    if (withhold && tableCellWithheld(t, r, c))
        return withheldMark();
    const TableMeasure& m = t.measure();
    return format(shownFigure(m, e.figure.estimate), m.format);
}

// Judged by the figure's relative standard error and the number of surveyed buildings. A cell that
// shows nothing does not count as withheld.
bool tableCellWithheld(const TwoWayTable& t, int r, int c) {
    const CellEstimate& e = t.at(r, c);
    return shows(e) && withheld(e.figure.rse, static_cast<double>(e.records));
}

namespace {
/// One number of a cell's figure; NaN where the cell shows none.
double cellNumber(const TwoWayTable& t, int r, int c, double Figure::*number) {
    // The member pointer picks which number of the figure is read, so the four functions below
    // share one rule for cells without a figure.
    const CellEstimate& e = t.at(r, c);
    return shows(e) ? e.figure.*number : kNone;
}
} // namespace

// The estimate as computed, without the rounding to tenths that tableCellText() applies, and
// without regard to withholding; callers check that themselves.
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

// A cell without a figure gets 0, which fillOf() leaves unshaded.
int tableCellFlag(const TwoWayTable& t, int r, int c) {
    const CellEstimate& e = t.at(r, c);
    return shows(e) ? e.figure.flag : 0;
}

namespace {

/// Where a cell stands, as its tooltip begins: its row's and column's captions ("Total" alone
/// for the table of no characteristic).
QString cellPlace(const TwoWayTable& t, int r, int c) {
    QStringList where;
    if (tableDimensions()[t.choice.row].kind != TableDimension::Kind::None)
        where << t.rows.at(r);
    if (tableDimensions()[t.choice.col].kind != TableDimension::Kind::None)
        where << t.cols.at(c);
    return where.isEmpty() ? marginCaption() : where.join(QStringLiteral(", "));
}

} // namespace

// Zero buildings is not "few": such a cell is empty and gets no star.
bool tableCellFew(const TwoWayTable& t, int r, int c) {
    const std::size_t n = t.at(r, c).records;
    return n > 0 && n < std::size_t(kFewSurveyed);
}

// Stops early only for a cell without buildings. One that has buildings but no finite estimate
// still gets its figure's lines.
QString tableCellTip(const TwoWayTable& t, int r, int c, bool withhold) {
    QString tip = cellPlace(t, r, c);
    const CellEstimate& e = t.at(r, c);
    if (e.records == 0)
        return tip + QStringLiteral("\nNo surveyed buildings");
    // A copy, because the label and the count are filled in for the tooltip and the table itself
    // must stay as it is.
    Figure f = e.figure;
    f.label = t.measure().caption;
    // The record count is wider than an int, so it is capped before the conversion.
    f.n = static_cast<int>(std::min<std::size_t>(e.records, std::numeric_limits<int>::max()));
    tip += QLatin1Char('\n') + figureTip(f, true);
    if (tableCellFew(t, r, c))
        tip += QStringLiteral("\nFewer than %1 surveyed buildings").arg(kFewSurveyed);
    if (withhold && tableCellWithheld(t, r, c))
        tip += QLatin1Char('\n') + withheldReason(f.rse, static_cast<double>(e.records));
    return tip;
}

// Null for a way of showing that is not a percentage, and for a table without shares. The share
// may still lack a value; shownShare() filters those out.
const Figure* tableCellShare(const TwoWayTable& t, int r, int c, TableShow show) {
    if (show != TableShow::RowPercent && show != TableShow::ColumnPercent)
        return nullptr;
    const std::vector<Figure>& shares = show == TableShow::RowPercent ? t.rowShares : t.colShares;
    // The same row-by-row position as in the cells, margins included: with 4 columns, row 2 and
    // column 1 give 9. Against an empty list the check below fails and the result is null.
    const auto i = static_cast<size_t>(r * t.cols.size() + c);
    return i < shares.size() ? &shares[i] : nullptr;
}

namespace {
/// A share to show: of a cell with buildings, with a value.
const Figure* shownShare(const TwoWayTable& t, int r, int c, TableShow show) {
    const Figure* f = tableCellShare(t, r, c, show);
    return f && t.at(r, c).records > 0 && std::isfinite(f->estimate) ? f : nullptr;
}

/// An end of an interval: a figure that rounds to nothing under a whole-number format is "0".
QString intervalEnd(double v, Fmt f) {
    const QString text = format(v, f);
    return text.isEmpty() ? QStringLiteral("0") : text;
}
} // namespace

// Whether the number on show is withheld, which depends on the way of showing. Relative errors and
// building counts are shown regardless, and a percentage is judged by its own relative error
// instead of the estimate's.
bool tableShownWithheld(const TwoWayTable& t, int r, int c, TableShow show) {
    switch (show) {
    case TableShow::Estimates:
    case TableShow::StandardErrors:
    case TableShow::Intervals:
        return tableCellWithheld(t, r, c);
    case TableShow::Rse:
    case TableShow::Surveyed:
        return false;
    case TableShow::RowPercent:
    case TableShow::ColumnPercent:
        break;
    }
    const Figure* f = shownShare(t, r, c, show);
    return f && withheld(f->rse, static_cast<double>(t.at(r, c).records));
}

// Building counts and percentages are dealt with first, as they do not depend on the cell having a
// finite estimate; the rest return an empty text without one.
QString tableShownText(const TwoWayTable& t, int r, int c, TableShow show, bool withhold) {
    const CellEstimate& e = t.at(r, c);
    const TableMeasure& m = t.measure();
    if (show == TableShow::Surveyed)
        return e.records > 0 ? countText(static_cast<qint64>(e.records)) : QString();
    if (show == TableShow::RowPercent || show == TableShow::ColumnPercent) {
        const Figure* f = shownShare(t, r, c, show);
        if (!f)
            return {};
        return withhold && tableShownWithheld(t, r, c, show) ? withheldMark()
                                                             : format(f->estimate, Fmt::One);
    }
    if (!shows(e))
        return {};
    // Applies to the standard errors and intervals below. Estimates repeat the test in
    // tableCellText(), and relative errors ignore it.
    const bool held = withhold && tableShownWithheld(t, r, c, show);
    switch (show) {
    case TableShow::Estimates:
        return tableCellText(t, r, c, withhold);
    case TableShow::StandardErrors:
        return held ? withheldMark() : format(e.figure.se, seFormat(m.format));
    case TableShow::Rse:
        return std::isfinite(e.figure.rse) ? format(e.figure.rse, Fmt::One) : QString();
    case TableShow::Intervals:
        if (held)
            return withheldMark();
        // The cell has an estimate but no interval; the dash tells this apart from an empty cell.
        if (std::isnan(e.figure.low) || std::isnan(e.figure.high))
            return QStringLiteral("-");
        return intervalEnd(e.figure.low, m.format) + QStringLiteral(" \u2013 ") +
               intervalEnd(e.figure.high, m.format);
    default:
        return {};
    }
}

int tableShownFlag(const TwoWayTable& t, int r, int c, TableShow show) {
    if (show == TableShow::Surveyed)
        return 0;
    // A percentage carries a flag of its own, so a cell's shading can change when the window
    // switches from estimates to percentages.
    if (show == TableShow::RowPercent || show == TableShow::ColumnPercent) {
        const Figure* f = shownShare(t, r, c, show);
        return f ? f->flag : 0;
    }
    return tableCellFlag(t, r, c);
}

// With no share to show, which includes every way of showing but the two percentages, the tooltip
// is that of the estimate.
QString tableShownTip(const TwoWayTable& t, int r, int c, TableShow show, bool withhold) {
    const Figure* f = shownShare(t, r, c, show);
    if (!f)
        return tableCellTip(t, r, c, withhold);
    const bool byRow = show == TableShow::RowPercent;
    const int last = int(byRow ? t.cols.size() : t.rows.size()) - 1;
    // The last column of the row percentages, or the last row of the column percentages, is a
    // total divided by itself, so its error, interval and flag say nothing and are left out. The
    // total row under row percentages is not such a margin and keeps them.
    const bool margin = byRow ? c == last : r == last;
    QString tip = cellPlace(t, r, c);
    // Names what the percentage is taken of: the row's or column's own total, or "the total" when
    // the cell lies in the margin row or column itself.
    const QString of = byRow ? (r + 1 == t.rows.size() ? QStringLiteral("the total")
                                                       : t.rows.at(r) + QStringLiteral("'s total"))
                             : (c + 1 == t.cols.size() ? QStringLiteral("the total")
                                                       : t.cols.at(c) + QStringLiteral("'s total"));
    tip += QLatin1Char('\n') + t.measure().caption + QStringLiteral(", percent of ") + of +
           QStringLiteral(": ") + format(f->estimate, Fmt::One);
    if (!margin) {
        tip += QStringLiteral("\nStandard error: ") + readableNumber(f->se) +
               QStringLiteral(" (RSE ") + readablePercent(f->rse) + QLatin1Char(')');
        tip += QStringLiteral("\n95% interval: ") + intervalText(*f);
        // The method is named only when both ends of the interval exist.
        if (!std::isnan(f->low) && !std::isnan(f->high))
            tip += QStringLiteral(" (t with %1 degrees of freedom, on the logit scale)").arg(f->df);
    }
    tip += QStringLiteral("\nSurveyed buildings: ") + countText(f->n);
    if (const QString flag = flagText(*f); !flag.isEmpty() && !margin)
        tip += QLatin1Char('\n') + flag;
    if (tableCellFew(t, r, c))
        tip += QStringLiteral("\nFewer than %1 surveyed buildings").arg(kFewSurveyed);
    if (withhold && tableShownWithheld(t, r, c, show))
        tip += QLatin1Char('\n') + withheldReason(f->rse, static_cast<double>(f->n));
    return tip;
}

// A "(none)" dimension is left out, so the title is the measure alone, the measure by one
// characteristic, or by two joined with "and".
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

// Lays out the title, the set and its criteria, then one block per kind of number and the legend.
// Both the copied text and the exported file come from this sheet, so a change here reaches both.
Sheet tableSheet(const TwoWayTable& t, bool withhold) {
    Sheet sheet;
    sheet.name = QStringLiteral("Two-Way Table");
    sheet.addRow({headingCell(tableTitle(t))});
    sheet.addRow({headingCell(QStringLiteral("Set: ")), textCell(t.set)});
    sheet.addRow();
    sheet.addText(t.criteria, kNL);
    const TableMeasure& m = t.measure();
    // A withheld figure's "Q" keeps the cell's shading, as on the screen.
    const auto withheldCell = [&](int r, int c, TableShow show = TableShow::Estimates) {
        SheetCell q = textCell(withheldMark());
        q.fill = fillOf(tableShownFlag(t, r, c, show));
        return q;
    };
    // A figure of the cell in format `f`, shaded as the cell and marked where it rests on few
    // surveyed buildings.
    const auto figure = [&](int r, int c, const QString& text, double value, Fmt f) {
        // The cell carries the text as shown and the number behind it.
        SheetCell cell = numberCell(text, value, sheetFormat(f));
        // The star goes into the number format and not into the text, so the cell's value remains
        // a number.
        if (tableCellFew(t, r, c) && cell.value)
            cell.numberFormat = markedFormat(cell.numberFormat, QStringLiteral("*"));
        cell.fill = fillOf(tableCellFlag(t, r, c));
        return cell;
    };
    block(sheet, t, QStringLiteral("Estimates:"), [&](int r, int c) {
        const double v = tableCellValue(t, r, c);
        if (std::isnan(v))
            return SheetCell{};
        if (withhold && tableCellWithheld(t, r, c))
            return withheldCell(r, c);
        // The text may be rounded to tenths first, while the value beside it is the estimate as
        // computed.
        return figure(r, c, tableCellText(t, r, c), v, m.format);
    });
    block(sheet, t, QStringLiteral("Standard Errors:"), [&](int r, int c) {
        const double se = tableCellSe(t, r, c);
        if (std::isnan(se))
            return SheetCell{};
        if (withhold && tableCellWithheld(t, r, c))
            return withheldCell(r, c);
        return figure(r, c, format(se, seFormat(m.format)), se, seFormat(m.format));
    });
    // Not withheld even when the estimate is, since this error is one of the two grounds for
    // withholding.
    block(sheet, t, QStringLiteral("Relative Standard Errors (%):"), [&](int r, int c) {
        const CellEstimate& e = t.at(r, c);
        if (!shows(e) || !std::isfinite(e.figure.rse))
            return SheetCell{};
        return figure(r, c, format(e.figure.rse, Fmt::One), e.figure.rse, Fmt::One);
    });
    // Every cell gets a count here, including those left empty in the blocks above.
    block(sheet, t, QStringLiteral("Surveyed Buildings:"),
          [&](int r, int c) { return countCell(static_cast<qint64>(t.at(r, c).records)); });
    if (!t.rowShares.empty())
        for (TableShow show : {TableShow::RowPercent, TableShow::ColumnPercent})
            block(sheet, t,
                  show == TableShow::RowPercent ? QStringLiteral("Row Percentages:")
                                                : QStringLiteral("Column Percentages:"),
                  [&](int r, int c) {
                      // The text decides what the cell becomes: the withheld mark, plain text when
                      // there is no share to show, or else a number.
                      const QString text = tableShownText(t, r, c, show, withhold);
                      const Figure* f = tableCellShare(t, r, c, show);
                      if (text == withheldMark())
                          return withheldCell(r, c, show);
                      if (text.isEmpty() || !f)
                          return textCell(text);
                      SheetCell cell = numberCell(text, f->estimate, sheetFormat(Fmt::One));
                      cell.fill = fillOf(tableShownFlag(t, r, c, show));
                      return cell;
                  });
    QString legend = tableLegend();
    if (withhold)
        legend += QLatin1Char(' ') + tableWithheldLegend();
    if (const QString note = designNote(t.design); !note.isEmpty())
        legend += QLatin1Char(' ') + note + QLatin1Char('.');
    sheet.addRow({textCell(legend)});
    return sheet;
}

QString tableText(const TwoWayTable& t, bool withhold) {
    return sheetText(tableSheet(t, withhold), kNL);
}

// Prepares one bar per category pair, leaving out the totals. Groups are the table's rows and
// series its columns.
TableChart tableChart(const TwoWayTable& t, bool withhold) {
    TableChart out;
    out.title = tableTitle(t);
    const TableMeasure& m = t.measure();
    out.unit = m.unit;
    out.format = m.format;
    // An empty unit has no first character to change, hence the check.
    if (!out.unit.isEmpty())
        out.unit[0] = out.unit[0].toUpper();
    // The categories, or where a dimension has none its margin alone.
    const auto inner = [](int d, const QStringList& captions) {
        // The margin is the last caption, so dropping it leaves the other indices matching the
        // table's cells. For "(none)" the margin is the only caption and is kept, at index 0. An
        // invalid table has just the margin, so a real dimension then yields no bars.
        return tableDimensions()[static_cast<size_t>(d)].kind == TableDimension::Kind::None
                   ? captions
                   : captions.mid(0, captions.size() - 1);
    };
    out.groups = inner(t.choice.row, t.rows);
    out.series = inner(t.choice.col, t.cols);
    // Stored by series first, then by group: values[c][r] belongs to the table's row r and column
    // c.
    for (int c = 0; c < out.series.size(); ++c) {
        std::vector<double> v, lo, hi;
        for (int r = 0; r < out.groups.size(); ++r) {
            // A withheld cell loses its value and both interval ends together, so that no whisker
            // gives away where the bar would stand.
            const bool held = withhold && tableCellWithheld(t, r, c);
            v.push_back(held ? kNone : tableCellValue(t, r, c));
            lo.push_back(held ? kNone : tableCellLow(t, r, c));
            hi.push_back(held ? kNone : tableCellHigh(t, r, c));
        }
        out.values.push_back(std::move(v));
        out.low.push_back(std::move(lo));
        out.high.push_back(std::move(hi));
    }
    return out;
}

User::SaveRequest tableSaveRequest() {
    return tableFileRequest(QStringLiteral("Export Two-Way Table"),
                            QStringLiteral("KESTATAB.xlsx"));
}

// Writes the same sheet that tableText() turns into text, so the file and the copy agree when
// given the same withhold setting.
QString exportTwoWayTable(Context& ctx, const TwoWayTable& t, bool withhold) {
    return exportSheet(ctx, QStringLiteral("table"), tableSaveRequest(), tableSheet(t, withhold),
                       kNL);
}

} // namespace kesta
