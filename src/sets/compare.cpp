/*
 * Compares stored sets side by side: it reads their stored totals, derives the displayed figures
 * and works out each other set's difference from a reference set. The list from figures() fixes
 * the rows, so the index of a figure there is also its row in CompareTable and in the sheet
 * compareSheet builds. Data runs from compareTable, optionally through estimatedTable, which puts
 * estimates from the survey's records in place of stored numbers, to compareSheet, which adds
 * differences, tests, tips and withheld marks. compareTopicSheet then narrows the sheet to one
 * topic, and compareCells lays it out for both the clipboard and the exported file. The chart
 * takes its numbers from the CompareTable instead, through compareChartValues.
 */
#include "sets/compare.h"

#include "core/database.h"
#include "core/fields.h"
#include "core/numfmt.h"
#include "core/saving.h"
#include "core/smallsets.h"
#include "criteria/composer.h"
#include "export/exportfile.h"
#include "graphs/comparison.h"
#include "results/shading.h"
#include "results/topics.h"
#include "results/withhold.h"
#include "sets/record.h"
#include "sets/restore.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace kesta {

namespace {

// What a figure is divided by: nothing, a stored total, or the floorspace as the panel shows
// it (rounded to a whole number), which the lighting percentages use.
enum class Div { None, Blds, Sqft, Workers, ShownSqft };

// Describes how one figure is derived from a set's record, how it is formatted and where it is
// displayed. The makers fill it by position, so the order of the first members must stay as it is.
struct Row {
    QString heading;
    QString column;
    QString inTopic; // the heading within its topic
    Topic topic = Topic::Building;
    Div div = Div::None;
    // Applied after the division, and ignored where div is None.
    double factor = 1;
    std::optional<Fmt> fmt; // none: the plain text of the stored number
    int measure = -1;       // the chart measure and fuel this figure feeds, if any
    int fuel = -1;
    // Where the figure shows for the set on screen: a panel box, or a grid's cell.
    int grid = -1; // -1: the panel
    int cell = 0;  // the panel box, or the grid row
    int col = 0;
    // How an estimate of a figure shown as stored (no `fmt`) is formatted: as its grid cell.
    Fmt estimateFmt = Fmt::Two;

    // The test on grid is needed because cell holds a grid row in other figures, and such a number
    // may equal that of a panel box.
    bool isCount() const { return grid < 0 && cell == static_cast<int>(PanelBox::bldcount); }
    Fmt shownFmt() const { return fmt.value_or(estimateFmt); }
};

// What a column of the consumption or expenditure grid does to a stored total, filled by position;
// measure is an index into kMeasureTopics.
struct GridColumn {
    Div div;
    double factor;
    int measure;
};

// The chart's measures, in the order of the list, as the topics of the figures they draw.
const std::array<Topic, 8> kMeasureTopics = {
    Topic::ConsumptionTotal,       Topic::ConsumptionPerSqft,   Topic::ConsumptionPerBuilding,
    Topic::ConsumptionPerWorker,   Topic::ExpenditureTotal,     Topic::ExpenditurePerSqft,
    Topic::ExpenditurePerBuilding, Topic::ExpenditurePerWorker,
};

// Built on the first call and kept for the life of the program, so the span that compareMeasures
// hands out stays valid.
const std::array<QString, 8>& measureCaptions() {
    static const std::array<QString, 8> captions = [] {
        std::array<QString, 8> out;
        for (size_t m = 0; m < out.size(); ++m)
            out[m] = topicCaption(kMeasureTopics[m]);
        return out;
    }();
    return captions;
}

// Rows 2 to 6 of both grids, short enough for the chart's category labels, which it cuts.
const QStringList kFuels = {QStringLiteral("Electricity"), QStringLiteral("Natural Gas"),
                            QStringLiteral("Fuel Oil"), QStringLiteral("Steam"),
                            QStringLiteral("Hot Water")};

// Makes the figures in row order: 6 from the panel, 28 for consumption (7 rows by 4 columns), 24
// for expenditures (6 by 4) and 15 for lighting, 73 together. Changing the order moves the rows of
// the tables and sheets with it.
std::vector<Row> makeFigures() {
    std::vector<Row> out;
    auto add = [&](const char16_t* heading, const char16_t* column, Div div, double factor,
                   std::optional<Fmt> fmt, PanelBox box) {
        Row f{QString::fromUtf16(heading),
              QString::fromUtf16(column),
              {},
              Topic::Building,
              div,
              factor,
              fmt};
        // A panel figure has no shorter caption, so its heading serves within the topic as well.
        f.inTopic = f.heading;
        f.cell = static_cast<int>(box);
        out.push_back(std::move(f));
    };
    // The results panel.
    add(u"No.Buildings ('000):", u"nblds", Div::None, 1, Fmt::One, PanelBox::nbuildings);
    add(u"No. Bldings Surveyed:", u"bldcount", Div::None, 1, Fmt::Whole, PanelBox::bldcount);
    add(u"No. Workers ('000):", u"nworkers", Div::None, 1, Fmt::Whole, PanelBox::nworkers);
    add(u"Total Floorspace (MSqFt)", u"sqft", Div::None, 1, Fmt::Whole, PanelBox::floorspace);
    // Million square feet over thousand buildings is already thousand square feet, hence the
    // factor 1; per worker the result is wanted in square feet, hence 1000. With 60000 million
    // square feet, 4000 thousand buildings give 15.0, and 80000 thousand workers give 0.75 * 1000
    // = 750.0.
    add(u"Floorspace Per Bld ('000 SqFt)", u"sqft", Div::Blds, 1, Fmt::One,
        PanelBox::floorspaceperbld);
    add(u"Floorspace Per Worker (SqFt)", u"sqft", Div::Workers, 1000, Fmt::One,
        PanelBox::floorspaceperworker);

    // Consumption and expenditures, a block of fuels per grid column. The units of the stored
    // totals give the factors: trillion Btu over thousand buildings times 1000 is million Btu
    // per building, over million square feet times 1000 thousand Btu per square foot; million
    // dollars over million square feet is dollars per square foot.
    struct FuelRow {
        const char16_t* heading;
        const char16_t* consumption;
        const char16_t* expenditure; // none for primary electricity
        // Index into kFuels, or -1 for primary electricity and the total, which the chart does not
        // draw.
        int fuel;
        int gridRow;
    };
    const FuelRow rows[] = {
        {u"Primary Electricity", u"PrimaryElec", nullptr, -1, 1},
        {u"Site Electricity", u"siteElec", u"elexp", 0, 2},
        {u"Natural Gas", u"ng", u"ngexp", 1, 3},
        {u"Fuel Oil", u"fk", u"fkexp", 2, 4},
        {u"District Steam", u"st", u"stexp", 3, 5},
        {u"District Hot Water", u"hw", u"hwexp", 4, 6},
        {u"Total Main Fuels", u"mf", u"mfexp", -1, 7},
    };
    // The columns run total, per building, per square foot, per worker, while the chart lists
    // square foot before building. That is why the measures read 0, 2, 1, 3 here and 4, 6, 5, 7
    // below.
    const GridColumn consumption[] = {
        {Div::None, 1, 0},
        {Div::Blds, 1000, 2},
        {Div::Sqft, 1000, 1},
        {Div::Workers, 1000, 3},
    };
    const GridColumn expenditures[] = {
        {Div::None, 1, 4},
        {Div::Blds, 1000, 6},
        {Div::Sqft, 1, 5},
        {Div::Workers, 1000, 7},
    };
    for (int grid = 0; grid < 2; ++grid) {
        const auto& columns = grid == 0 ? consumption : expenditures;
        for (int col = 1; col <= 4; ++col) {
            const GridColumn& c = columns[col - 1];
            for (const FuelRow& r : rows) {
                const char16_t* column = grid == 0 ? r.consumption : r.expenditure;
                // Primary electricity has no expenditure column, so the second grid gives no
                // figure for its row 1; the others keep their row numbers because gridRow is
                // stored and not counted.
                if (!column)
                    continue;
                Row f{figureCaption(grid, r.gridRow, col),
                      QString::fromUtf16(column),
                      figureCaptionInTopic(grid, r.gridRow, col),
                      figureTopic(grid, r.gridRow, col),
                      c.div,
                      c.factor,
                      Fmt::Two};
                // Measure and fuel are set together or both stay -1; compareChartValues relies on
                // this when it uses fuel as an index.
                if (r.fuel >= 0) {
                    f.measure = c.measure;
                    f.fuel = r.fuel;
                }
                f.grid = grid;
                f.cell = r.gridRow;
                f.col = col;
                out.push_back(std::move(f));
            }
        }
    }

    // Lighting: buildings and floorspace as stored, and the share of the shown floorspace.
    const std::array<std::array<const char16_t*, 3>, 5> lights = {{
        {u"Incandescent Bulbs", u"bulbsblds", u"bulbsf"},
        {u"Fluorescent", u"fluorblds", u"fluorsf"},
        {u"Compact Fluorescent", u"compactblds", u"compactsf"},
        {u"High Intensity Discharge", u"hidsblds", u"hidsf"},
        {u"Other", u"otherblds", u"othersf"},
    }};
    // The columns are buildings, floorspace and percentage. The third reads the same stored
    // floorspace as the second and divides it by the total as shown: 20000 lit out of 50000 gives
    // 20000 / 50000 * 100 = 40.0.
    for (int c = 0; c < 3; ++c)
        for (int row = 1; row <= 5; ++row) {
            const auto& l = lights[row - 1];
            const QString heading = figureCaption(2, row, c + 1);
            const QString inTopic = figureCaptionInTopic(2, row, c + 1);
            Row f = c == 0   ? Row{heading,     QString::fromUtf16(l[1]),
                                 inTopic,     Topic::Lighting,
                                 Div::None,   1,
                                 std::nullopt}
                    : c == 1 ? Row{heading,     QString::fromUtf16(l[2]),
                                   inTopic,     Topic::Lighting,
                                   Div::None,   1,
                                   std::nullopt}
                             : Row{heading,         QString::fromUtf16(l[2]), inTopic,
                                   Topic::Lighting, Div::ShownSqft,           100,
                                   Fmt::One};
            f.grid = 2;
            f.cell = row;
            f.col = c + 1;
            f.estimateFmt = c == 1 ? Fmt::Whole : Fmt::Two; // as Show New Set writes the cells
            out.push_back(std::move(f));
        }
    return out;
}

// The one list behind the row indexes. It is built once and not changed afterwards, so pointers to
// its entries, as compareSheet takes them, stay valid.
const std::vector<Row>& figures() {
    static const std::vector<Row> f = makeFigures();
    return f;
}

// A stored number, or nothing for a missing column, a Null or a value that is no number.
std::optional<double> stored(const Snapshot& row, const QString& column) {
    // Case is ignored, so a column spelled "primaryelec" in the database still answers for
    // "PrimaryElec". A record without the column gives nothing before maybeNumber is asked for it.
    const bool known =
        std::any_of(row.columns().begin(), row.columns().end(),
                    [&](const QString& c) { return c.compare(column, Qt::CaseInsensitive) == 0; });
    if (!known)
        return std::nullopt;
    return row.maybeNumber(column);
}

// Computes a figure from the record, or nothing when the number or its divisor is missing or the
// divisor is zero. An expenditure of 100 over 4000 buildings with factor 1000 gives 100 / 4000 *
// 1000 = 25.
MaybeNumber figureValue(const Snapshot& row, const Row& f) {
    const std::optional<double> x = stored(row, f.column);
    if (!x)
        return std::nullopt;
    std::optional<double> divisor = 1.0;
    switch (f.div) {
    case Div::None:
        break;
    case Div::Blds:
        divisor = stored(row, QStringLiteral("nblds"));
        break;
    case Div::Sqft:
        divisor = stored(row, QStringLiteral("sqft"));
        break;
    case Div::Workers:
        divisor = stored(row, QStringLiteral("nworkers"));
        break;
    case Div::ShownSqft:
        // The percentage must agree with the floorspace the user sees, so the total is formatted
        // and read back: 1234.6 divides as 1235.
        if (const auto sqft = stored(row, QStringLiteral("sqft")))
            divisor = shownValue(format(*sqft, Fmt::Whole));
        else
            divisor.reset();
        break;
    }
    if (!divisor || *divisor == 0)
        return std::nullopt;
    // Same order of operations as the display, so halves round the same way.
    return f.div == Div::None ? *x : *x / *divisor * f.factor;
}

// A missing value becomes an empty text, which compareSheet takes as "nothing to show".
QString figureText(const Row& f, MaybeNumber v) {
    if (!v)
        return {};
    return f.fmt ? format(*v, *f.fmt) : plainNumber(*v);
}

// Counts the digits after the point: "12.50" gives 2, "12" gives 0. The text must have no
// exponent, which differenceText rules out before calling.
int decimalsOf(const QString& plain) {
    const int point = plain.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(plain.size()) - point - 1;
}

// A difference in the figure's own format (`fmt`; none: as stored); where that format shows
// zero as nothing, a zero difference still shows as "0", which is a result and no missing one.
QString differenceText(std::optional<Fmt> fmt, double a, double b) {
    const double d = a - b;
    if (fmt) {
        const QString t = format(d, *fmt);
        return t.isEmpty() ? QStringLiteral("0") : t;
    }
    // Numbers shown as stored: as many decimals as the more precise of the two.
    const QString ta = plainNumber(a), tb = plainNumber(b);
    // With an exponent in either text the digits after the point say nothing about decimals, so
    // the difference is written as a plain number.
    if (ta.contains(u'e') || tb.contains(u'e'))
        return plainNumber(d);
    // Fixing the decimals hides binary rounding noise: 0.3 - 0.1 is written "0.2" and not
    // 0.19999999999999998, and 12.5 - 3.25 gets two decimals, "9.25".
    const int decimals = std::max(decimalsOf(ta), decimalsOf(tb));
    QString t = QString::number(d, 'f', decimals);
    // A tiny negative difference can round to "-0.00"; what follows the sign then equals the text
    // of zero, and the sign is dropped.
    if (QString::number(0.0, 'f', decimals) == t.mid(1) && t.startsWith(u'-'))
        t = t.mid(1); // no "-0"
    return t;
}

// The estimate of a row's figure among a set's sampling errors; nullptr for the surveyed count,
// which is no estimate.
const Figure* rowFigure(const Reliability& r, const Row& f) {
    if (f.isCount())
        return nullptr;
    return f.grid < 0 ? panelFigure(r, static_cast<PanelBox>(f.cell))
                      : cellFigure(r, f.grid, f.cell, f.col);
}

// The test of a row's figure; nullptr for the surveyed count.
const Difference* rowTest(const Differences& d, const Row& f) {
    if (f.isCount())
        return nullptr;
    // Tests of panel figures are found by the name of their box, those of grid figures by
    // position.
    return f.grid < 0 ? d.find(QString::fromLatin1(panelBoxName(static_cast<PanelBox>(f.cell))))
                      : d.at(f.grid, f.cell, f.col);
}

// A fixed locale, so that numbers in the tips do not change with the user's regional settings.
const QLocale& english() {
    static const QLocale l(QLocale::English, QLocale::UnitedStates);
    return l;
}

// The box states a stored record's criteria restore to; none when some cannot be read whole or
// they make no valid clause, so that no estimate stands for a set other than the one stored.
std::optional<Criteria> readableCriteria(const Snapshot& record) {
    Criteria c;
    // The order counts: restoring fills c, and only then can clauseParts judge the clause it
    // makes.
    if (!restoreStoredCriteria(c, record).empty() || !clauseParts(c).valid())
        return std::nullopt;
    return c;
}

} // namespace

// Lists the stored sets with their rowid, which tells apart sets of the same name; records with a
// Null name are left out.
std::vector<ListedSet> compareSetList(const Context& ctx) {
    const Database db = Database::open(ctx);
    Snapshot s = db.snapshot(QStringLiteral("Select [setname], rowid from sets"));
    std::vector<ListedSet> sets;
    for (s.moveFirst(); !s.eof(); s.moveNext())
        if (!s.isNull(u"setname"))
            sets.push_back({s.text(u"setname"), s.field(u"rowid").toLongLong()});
    // Orders by name without regard to case, then by exact spelling, then by rowid. The last two
    // steps leave no ties between different records, so the list comes out the same each time
    // although std::sort is not stable.
    std::sort(sets.begin(), sets.end(), [](const ListedSet& a, const ListedSet& b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        if (c != 0)
            return c < 0;
        return a.name != b.name ? a.name < b.name : a.row < b.row;
    });
    return sets;
}

// Keeps the order of compareSetList and any repeated names.
QStringList compareSetNames(const Context& ctx) {
    QStringList names;
    for (const ListedSet& s : compareSetList(ctx))
        names << s.name;
    return names;
}

// Picks the sets to compare at first: the one selected on screen, then the base, each spelled as
// in `listed`. The result has two names at the most and may be empty.
QStringList compareOpeningSets(const MainState& st, const QStringList& listed) {
    const auto find = [&](const QString& name, bool prefix) -> QString {
        if (name.isEmpty())
            return {};
        // An exact match anywhere in the list wins over one that differs in case, so with
        // "offices" and "Offices" both listed the right one is found.
        for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
            for (const QString& l : listed)
                if (prefix ? l.startsWith(name, cs) : l.compare(name, cs) == 0)
                    return l;
        return {};
    };
    QStringList out;
    const QString onScreen = find(st.listSelectedText(), false);
    if (!onScreen.isEmpty())
        out << onScreen;
    const QString base = baseName(st);
    QString b = find(base, false);
    // "Base = " takes 7 characters, so a base name of 73 or more reaches the 80 at which it is
    // taken as possibly cut short. Only then, and only if no whole name matched, is a listed name
    // accepted that merely begins with it.
    if (b.isEmpty() && QString(QStringLiteral("Base = ") + base).size() >= 80)
        b = find(base, true);
    // When the set on screen is itself the base it is listed once.
    if (!b.isEmpty() && !out.contains(b))
        out << b;
    return out;
}

// Reads the sets' records into a table with a row for each figure. `rows` gives the rowids in step
// with `names`. In t.rows the heading comes first, so set n has its text at n + 1, while values,
// criteria and estimated hold it at n.
CompareTable compareTable(const Context& ctx, const QStringList& names, const QList<qint64>& rows) {
    CompareTable t;
    t.sets = names;
    for (const Row& f : figures())
        t.rows.append(QStringList{f.heading});
    t.values.resize(figures().size());
    // Without sets the table still has its headings, and the database is not opened.
    if (names.isEmpty())
        return t;
    const Database db = Database::open(ctx);
    for (int n = 0; n < names.size(); ++n) {
        // A name without a rowid passes -1. When no record is found the set keeps its column, with
        // empty figures and no criteria, so the indexes of the later sets do not shift.
        const Snapshot s = readStoredSet(db, rows.value(n, -1), names.at(n));
        for (size_t i = 0; i < figures().size(); ++i) {
            const MaybeNumber v = s.eof() ? std::nullopt : figureValue(s, figures()[i]);
            t.values[i].push_back(v);
            t.rows[int(i)].append(figureText(figures()[i], v));
        }
        t.criteria.push_back(s.eof() ? std::nullopt : readableCriteria(s));
    }
    t.estimated.assign(size_t(names.size()), false);
    return t;
}

// Returns a copy of the table in which sets with a Reliability show its estimates. `estimates`
// runs in step with the sets; a null or missing entry leaves that set as stored.
CompareTable estimatedTable(const CompareTable& stored,
                            const std::vector<std::shared_ptr<const Reliability>>& estimates) {
    CompareTable t = stored;
    t.estimated.assign(size_t(t.sets.size()), false);
    for (int s = 0; s < t.sets.size(); ++s) {
        const Reliability* r = size_t(s) < estimates.size() ? estimates[size_t(s)].get() : nullptr;
        if (!r)
            continue;
        t.estimated[size_t(s)] = true;
        for (size_t i = 0; i < figures().size() && i < t.values.size(); ++i) {
            // The surveyed count has no estimate, so it keeps its stored number even in an
            // estimated set.
            const Figure* e = rowFigure(*r, figures()[i]);
            if (!e || size_t(s) >= t.values[i].size())
                continue;
            // An infinite or NaN estimate becomes a missing value, so that no difference is
            // computed from it later.
            const MaybeNumber v =
                std::isfinite(e->estimate) ? MaybeNumber(e->estimate) : MaybeNumber(std::nullopt);
            t.values[i][size_t(s)] = v;
            // The column is s + 1 because the heading is at 0. shownFmt is used because a figure
            // without a format of its own would otherwise show the estimate with all its decimals.
            t.rows[int(i)][s + 1] = format(v, figures()[i].shownFmt());
        }
    }
    return t;
}

// An unknown name makes indexOf return -1, which max turns into the first set; -1 comes back only
// for a table without sets. Of repeated names the first is the reference.
int compareReferenceIndex(const CompareTable& table, const QString& reference) {
    return table.sets.isEmpty() ? -1 : std::max(0, int(table.sets.indexOf(reference)));
}

// Gives an empty SurveyData when the facts are null, of another class or not ready yet;
// compareTests then returns no tests.
SurveyData compareSurvey(const SurveyFacts* facts) {
    const auto* loaded = qobject_cast<const LoadedSurvey*>(facts);
    if (!loaded || !loaded->ready())
        return {};
    return {loaded->store(), loaded->bitmaps()};
}

// Tests the sets against the reference from the survey's records. The result has an entry for each
// of `criteria`, null for the reference and for sets whose criteria are missing or select nothing
// usable. Without a usable reference the entries are all null.
std::vector<std::shared_ptr<const Differences>>
compareTests(const SurveyData& survey, const std::vector<std::optional<Criteria>>& criteria,
             int reference, const WorkOptions& options) {
    std::vector<std::shared_ptr<const Differences>> out(criteria.size());
    if (!survey.store || !survey.bitmaps || reference < 0 || size_t(reference) >= criteria.size() ||
        !criteria[size_t(reference)])
        return out;
    const std::optional<RecordSet> ref = survey.bitmaps->select(*criteria[size_t(reference)]);
    if (!ref)
        return out;
    for (size_t s = 0; s < criteria.size(); ++s) {
        if (int(s) == reference || !criteria[s])
            continue;
        // The set goes first and the reference second, in line with the "set minus reference" of
        // the difference columns.
        if (const std::optional<RecordSet> set = survey.bitmaps->select(*criteria[s]))
            out[s] = std::make_shared<const Differences>(
                estimateDifferences(*survey.store, *set, *ref, options));
    }
    return out;
}

QString compareHeading(CompareColumn kind, const QString& set, const QString& reference) {
    switch (kind) {
    case CompareColumn::Difference:
        return QStringLiteral("Difference from ") + reference;
    case CompareColumn::Percent:
        return QStringLiteral("% Difference from ") + reference;
    case CompareColumn::Value:
        break;
    }
    return set;
}

QString compareBoldNote() {
    return QStringLiteral("Bold: the difference is significant at the 5% level");
}

// Names the sets without readable criteria, which can have no estimates or tests; empty when there
// are none. A set beyond the end of the criteria counts as unreadable.
QString compareStoredNote(const CompareTable& table) {
    QStringList stored;
    for (int s = 0; s < table.sets.size(); ++s)
        if (size_t(s) >= table.criteria.size() || !table.criteria[size_t(s)])
            stored << table.sets.at(s);
    if (stored.isEmpty())
        return {};
    return QStringLiteral("Figures as stored, untested (criteria that cannot be read): ") +
           stored.join(QStringLiteral(", "));
}

QString differenceTip(const Difference& d, const QString& reference) {
    QString tip = QStringLiteral("Difference from ") + reference + QStringLiteral(": ") +
                  readableNumber(d.diff) + QLatin1Char('\n');
    tip += QStringLiteral("Standard error: ") + readableNumber(d.se) + QLatin1Char('\n');
    tip += QStringLiteral("95% interval: ");
    // An interval is given only for a tested difference; otherwise a dash stands there, with the
    // reason in brackets if the degrees of freedom supply one.
    if (d.tested()) {
        tip += readableNumber(d.low) + QStringLiteral(" to ") + readableNumber(d.high);
    } else {
        const QString reason = noIntervalReason(d.df);
        tip += reason.isEmpty() ? QStringLiteral("-")
                                : QStringLiteral("- (") + reason + QLatin1Char(')');
    }
    tip += QLatin1Char('\n');
    tip += QStringLiteral("Degrees of freedom: ") + english().toString(d.df) + QLatin1Char('\n');
    // The percentage line is left out when there is no percentage, which NaN marks.
    if (!std::isnan(d.percent))
        tip += QStringLiteral("% difference: ") + readablePercent(d.percent) +
               QStringLiteral(" (SE ") + readableNumber(d.percentSe) + QStringLiteral(")\n");
    tip += !d.tested()     ? QStringLiteral("The difference cannot be tested")
           : d.significant ? QStringLiteral("The difference is significant at the 5% level")
                           : QStringLiteral("The difference is not significant");
    return tip;
}

// Builds the whole comparison as parallel lists. `reliability` and `tests` run in step with
// table.sets and may be shorter or hold nulls. headings, kinds and columnSet describe the columns
// after the row heading; only sh.rows carries that heading, so column c has its text at c + 1
// there and its cell, flag, tip and bold at c.
CompareSheet compareSheet(const CompareTable& table, const QString& reference,
                          const std::vector<std::shared_ptr<const Reliability>>& reliability,
                          const std::vector<std::shared_ptr<const Differences>>& tests,
                          bool withhold) {
    CompareSheet sh;
    sh.sets = table.sets;
    const int ref = compareReferenceIndex(table, reference);
    if (ref >= 0)
        sh.reference = table.sets.at(ref);
    for (int s = 0; s < table.sets.size(); ++s) {
        sh.headings << compareHeading(CompareColumn::Value, table.sets.at(s), sh.reference);
        sh.columnSet.push_back(s);
        sh.kinds.push_back(CompareColumn::Value);
        // The reference has a value column only. With sets A, B, C and reference A there are 7
        // columns, and columnSet reads 0, 1, 1, 1, 2, 2, 2.
        if (s == ref)
            continue;
        for (CompareColumn k : {CompareColumn::Difference, CompareColumn::Percent})
            sh.headings << compareHeading(k, table.sets.at(s), sh.reference);
        sh.columnSet.insert(sh.columnSet.end(), {s, s});
        sh.kinds.insert(sh.kinds.end(), {CompareColumn::Difference, CompareColumn::Percent});
    }
    const int sets = int(table.sets.size());
    // Checks the bounds, so a table with short rows gives missing values; a negative index turns
    // into a huge size_t and gives nothing as well.
    const auto value = [&](size_t r, int s) -> MaybeNumber {
        return r < table.values.size() && size_t(s) < table.values[r].size() ? table.values[r][s]
                                                                             : std::nullopt;
    };
    const auto estimated = [&](int s) {
        return size_t(s) < table.estimated.size() && table.estimated[size_t(s)];
    };
    const auto readable = [&](int s) {
        return size_t(s) < table.criteria.size() && table.criteria[size_t(s)].has_value();
    };
    // The surveyed buildings of a set as stored, for withholding the figures of a set whose
    // sampling errors are not known.
    std::optional<size_t> countRow;
    for (size_t i = 0; i < figures().size(); ++i)
        if (figures()[i].isCount())
            countRow = i;

    for (int r = 0; r < table.rows.size(); ++r) {
        // A row beyond the known figures has no description; it shows its texts, without
        // differences, tests or withholding.
        const Row* f = size_t(r) < figures().size() ? &figures()[r] : nullptr;
        const QStringList& in = table.rows.at(r);

        // Each set's figure with its sampling error, and whether it is withheld.
        std::vector<const kesta::Figure*> figure(size_t(sets), nullptr);
        std::vector<bool> held(size_t(sets), false);
        QStringList heldWhy;
        for (int s = 0; s < sets; ++s) {
            const Reliability* rel =
                size_t(s) < reliability.size() ? reliability[size_t(s)].get() : nullptr;
            if (rel && f)
                figure[size_t(s)] = rowFigure(*rel, *f);
            heldWhy << QString();
            // The surveyed count is itself not withheld, and a missing value needs no mark.
            if (!withhold || !f || f->isCount() || !value(size_t(r), s))
                continue;
            const kesta::Figure* e = figure[size_t(s)];
            // Without a sampling error the stored number of surveyed buildings decides alone, with
            // the error passed as NaN for unknown. If that count is missing too, there is nothing
            // to judge by and the figure stays.
            const MaybeNumber stored = countRow ? value(*countRow, s) : std::nullopt;
            if (!e && !stored)
                continue;
            const double rse = e ? e->rse : std::numeric_limits<double>::quiet_NaN();
            const double surveyed = e ? e->n : *stored;
            held[size_t(s)] = withheld(rse, surveyed);
            heldWhy[s] = withheldReason(rse, surveyed);
        }
        // The tests of the sets but the reference.
        std::vector<std::optional<Difference>> rowTests;
        std::vector<const Difference*> testOf(size_t(sets), nullptr);
        for (int s = 0; s < sets; ++s) {
            if (s == ref)
                continue;
            const Differences* d = size_t(s) < tests.size() ? tests[size_t(s)].get() : nullptr;
            const Difference* t = d && f ? rowTest(*d, *f) : nullptr;
            // A test without a difference counts as none, so the cell gets neither a tip nor bold.
            if (t && std::isnan(t->diff))
                t = nullptr;
            testOf[size_t(s)] = t;
            // Pushed even when empty: rowTests leaves out the reference but must otherwise keep
            // the order of the sets. testOf, by contrast, is indexed by set.
            rowTests.push_back(t ? std::optional(*t) : std::nullopt);
        }

        QStringList out{in.value(0)};
        std::vector<std::pair<QString, QString>> testTexts;
        std::vector<std::pair<SheetCell, SheetCell>> testCells;
        std::vector<SheetCell> cells;
        std::vector<int> flags;
        std::vector<bool> bold;
        QStringList tips;
        // How the workbook shows a figure of the row as the window does: in the row's format,
        // as a count, or (a number shown as stored) as the spreadsheet's own.
        const auto numberFormat = [&](bool formatted, Fmt fmt, bool difference) {
            if (f && f->isCount())
                return countFormat();
            if (!formatted)
                return QString();
            // A difference that rounds to nothing shows "0", a result and no missing one.
            return difference && fmt == Fmt::Whole ? countFormat() : sheetFormat(fmt);
        };
        for (size_t c = 0; c < sh.kinds.size(); ++c) {
            const int s = sh.columnSet[c];
            const MaybeNumber v = value(size_t(r), s), rv = value(size_t(r), ref);
            // A difference is hidden along with either of its figures, since the visible one would
            // give the other away: 12 with a difference of 2 reveals a withheld reference of 10.
            // Where a value is missing there is no difference to hide.
            const bool hidden = held[size_t(s)] || (sh.kinds[c] != CompareColumn::Value &&
                                                    held[size_t(ref)] && v && rv);
            const Difference* t = testOf[size_t(s)];
            int flag = 0;
            bool strong = false;
            QString text, tip;
            SheetCell cell;
            switch (sh.kinds[c]) {
            case CompareColumn::Value: {
                text = in.value(s + 1);
                // An empty figure leaves the cell without tip, shading or mark.
                if (text.isEmpty())
                    break;
                if (v && f)
                    cell = numberCell(text, *v,
                                      numberFormat(estimated(s) || f->fmt, f->shownFmt(), false));
                if (const kesta::Figure* e = figure[size_t(s)]) {
                    flag = e->flag;
                    tip = figureTip(*e, true) + QLatin1Char('\n');
                }
                tip += estimated(s) && f && !f->isCount()
                           ? QStringLiteral("Shown: the estimate from the survey's records, at "
                                            "full precision")
                       : readable(s) || (f && f->isCount())
                           ? QStringLiteral("Shown: the figure stored with the set")
                           : QStringLiteral("Shown: the figure stored with the set (its criteria "
                                            "cannot be read)");
                if (held[size_t(s)])
                    tip += QLatin1Char('\n') + heldWhy.at(s);
                break;
            }
            case CompareColumn::Difference:
            case CompareColumn::Percent: {
                if (sh.kinds[c] == CompareColumn::Difference) {
                    // One estimate is enough to switch the difference to the display format, as an
                    // estimate may have many decimals. Only two stored numbers are subtracted at
                    // their stored precision.
                    const bool asEstimates = estimated(s) || estimated(ref);
                    text = v && rv && f
                               ? differenceText(asEstimates ? std::optional(f->shownFmt()) : f->fmt,
                                                *v, *rv)
                               : QString();
                    // A text here implies that both values and the figure are there, so they can
                    // be dereferenced.
                    if (!text.isEmpty())
                        cell = numberCell(text, *v - *rv,
                                          numberFormat(asEstimates || f->fmt, f->shownFmt(), true));
                } else {
                    // Relative to the reference: 12 against 10 gives 100 * 2 / 10 = 20.0. A
                    // reference of zero leaves the column empty.
                    text =
                        v && rv && *rv != 0 ? format(100 * (*v - *rv) / *rv, Fmt::One) : QString();
                    if (!text.isEmpty())
                        cell = numberCell(text, 100 * (*v - *rv) / *rv, sheetFormat(Fmt::One));
                }
                if (t) {
                    tip = differenceTip(*t, sh.reference);
                    // Bold on a withheld figure would still tell the result of the test, so it
                    // needs a visible text.
                    strong = t->significant && !hidden && !text.isEmpty();
                }
                break;
            }
            }
            // An empty text stays empty, so the mark stands only where there was a figure.
            if (hidden && !text.isEmpty())
                text = withheldMark();
            cell.text = text;
            // The cell carries the number beside its text, so replacing the text alone would leave
            // the withheld figure in the exported workbook.
            if (hidden)
                cell.value.reset();
            // Flags count from 1, with 0 for no shading, hence the minus one.
            if (flag > 0)
                cell.fill = kShadingRgb[static_cast<size_t>(flag - 1)];
            cell.bold = strong;
            out << text;
            cells.push_back(std::move(cell));
            flags.push_back(flag);
            bold.push_back(strong);
            tips << tip;
            // The percentage is the last column of a set, so one pair of standard error and
            // verdict is added per set other than the reference, in the order of rowTests.
            if (sh.kinds[c] == CompareColumn::Percent) {
                QString se, significant;
                SheetCell seCell;
                if (t) {
                    // A standard error shown in whole numbers could round away, so such figures
                    // get one decimal: 0.4 shows as 0.4. The figure is known here, since a test is
                    // only looked up with one.
                    const Fmt fmt = f->shownFmt() == Fmt::Whole ? Fmt::One : f->shownFmt();
                    se = hidden ? withheldMark() : format(t->se, fmt);
                    seCell = hidden ? textCell(se) : numberCell(se, t->se, sheetFormat(fmt));
                    // A difference that could not be tested leaves the verdict empty instead of
                    // "no".
                    if (t->tested())
                        significant = hidden           ? withheldMark()
                                      : t->significant ? QStringLiteral("yes")
                                                       : QStringLiteral("no");
                }
                // Added even when both are empty, because compareCells finds the pairs by
                // counting.
                testTexts.emplace_back(se, significant);
                testCells.emplace_back(std::move(seCell), textCell(significant));
            }
        }
        sh.rows.append(out);
        // Topics are stored plus one, which leaves 0 for a row without a known figure.
        sh.topics.push_back(f ? static_cast<int>(f->topic) + 1 : 0);
        sh.inTopic << (f ? f->inTopic : in.value(0));
        sh.cells.push_back(std::move(cells));
        sh.testTexts.push_back(std::move(testTexts));
        sh.testCells.push_back(std::move(testCells));
        sh.flags.push_back(std::move(flags));
        sh.bold.push_back(std::move(bold));
        sh.tips.push_back(tips);
        sh.tests.push_back(std::move(rowTests));
    }
    return sh;
}

// The extra first entry moves the topic captions up by one, to suit the plus-one numbering in
// CompareSheet::topics; 0 means no filter.
QStringList compareTopics() {
    return QStringList{QStringLiteral("All figures")} << topicCaptions();
}

int defaultCompareTopic() {
    return static_cast<int>(Topic::ConsumptionPerSqft) + 1;
}

// Turns a chart measure into its plus-one topic number, or -1 outside the eight measures. Measure
// 1, consumption per square foot, gives the topic that defaultCompareTopic returns.
int compareMeasureTopic(int m) {
    return m >= 0 && size_t(m) < kMeasureTopics.size() ? static_cast<int>(kMeasureTopics[m]) + 1
                                                       : -1;
}

// The inverse of compareMeasureTopic; topics the chart does not draw, such as buildings or
// lighting, give -1, and so does 0.
int compareTopicMeasure(int topic) {
    for (size_t m = 0; m < kMeasureTopics.size(); ++m)
        if (static_cast<int>(kMeasureTopics[m]) + 1 == topic)
            return static_cast<int>(m);
    return -1;
}

// Keeps the rows of one topic, or the whole sheet for 0 and below. The columns stay as they are,
// but afterwards a row's index no longer matches figures().
CompareSheet compareTopicSheet(const CompareSheet& sheet, int topic) {
    if (topic <= 0)
        return sheet;
    CompareSheet out = sheet;
    // The lists with an entry per row are emptied here and refilled together below. A new one must
    // be added in both places, or its entries would belong to other rows.
    out.rows.clear();
    out.inTopic.clear();
    out.flags.clear();
    out.tips.clear();
    out.bold.clear();
    out.tests.clear();
    out.testTexts.clear();
    out.testCells.clear();
    out.cells.clear();
    out.topics.clear();
    for (size_t r = 0; r < sheet.topics.size(); ++r) {
        if (sheet.topics[r] != topic)
            continue;
        out.rows.append(sheet.rows.at(int(r)));
        out.inTopic << sheet.inTopic.at(int(r));
        out.flags.push_back(sheet.flags[r]);
        out.tips.push_back(sheet.tips[r]);
        out.bold.push_back(sheet.bold[r]);
        out.tests.push_back(sheet.tests[r]);
        out.testTexts.push_back(sheet.testTexts[r]);
        out.testCells.push_back(sheet.testCells[r]);
        out.cells.push_back(sheet.cells[r]);
        out.topics.push_back(sheet.topics[r]);
    }
    return out;
}

// Lays the sheet out in cells, with the standard error and the verdict after each percentage
// column. Three sets make 1 heading, 7 columns and 2 * 2 test columns, 12 in all.
Sheet compareCells(const CompareSheet& sheet) {
    Sheet out;
    out.name = QStringLiteral("Compared Sets");
    const auto isPercent = [&](size_t c) {
        return c < sheet.kinds.size() && sheet.kinds[c] == CompareColumn::Percent;
    };
    SheetRow heading{SheetCell{}};
    const auto head = [&](const QString& text) {
        SheetCell h = headingCell(text);
        h.wrap = true;
        heading.push_back(std::move(h));
    };
    for (qsizetype c = 0; c < sheet.headings.size(); ++c) {
        head(sheet.headings.at(c));
        if (isPercent(size_t(c))) {
            head(QStringLiteral("SE of Difference"));
            head(QStringLiteral("Significant"));
        }
    }
    out.addRow(std::move(heading));
    for (size_t r = 0; r < size_t(sheet.rows.size()); ++r) {
        SheetRow row{textCell(sheet.rows.at(int(r)).value(0))};
        size_t test = 0; // the set's among those but the reference
        // The larger count wins, so texts without a matching kind are still written. The minus one
        // takes off the row heading, which a row must have.
        const size_t columns =
            std::max(sheet.kinds.size(), size_t(sheet.rows.at(int(r)).size() - 1));
        for (size_t c = 0; c < columns; ++c) {
            // Cells are preferred because they hold numbers and formats; the plain text stands in
            // where there is no cell.
            row.push_back(r < sheet.cells.size() && c < sheet.cells[r].size()
                              ? sheet.cells[r][c]
                              : textCell(sheet.rows.at(int(r)).value(int(c) + 1)));
            if (!isPercent(c))
                continue;
            // Stays a pair of blank cells when the row has no such test, which keeps the later
            // columns under their headings.
            std::pair<SheetCell, SheetCell> t;
            if (r < sheet.testCells.size() && test < sheet.testCells[r].size())
                t = sheet.testCells[r][test];
            row.push_back(t.first);
            row.push_back(t.second);
            ++test;
        }
        out.addRow(std::move(row));
    }
    return out;
}

// Copies the same layout as the export, test columns included.
QString compareCopyText(const CompareSheet& sheet) {
    return sheetText(compareCells(sheet), QStringLiteral("\r\n"));
}

User::SaveRequest compareSaveRequest() {
    return tableFileRequest(QStringLiteral("Export Compared Sets"),
                            QStringLiteral("KESTACMP.xlsx"));
}

QString exportCompare(Context& ctx, const CompareSheet& sheet) {
    // The dialog opens where it last saved, else in the program's folder when writable, else
    // in the documents folder; a bare name lies there.
    return exportSheet(ctx, QStringLiteral("compare"), compareSaveRequest(), compareCells(sheet),
                       QStringLiteral("\r\n"));
}

// The position of a fuel here is its second index in compareChartValues.
QStringList compareFuels() {
    return kFuels;
}

std::span<const QString> compareMeasures() {
    return measureCaptions();
}

// Gives the bars of measure m as [set][fuel]. m must be one of the measures 0 to 7: figures
// outside the chart have -1 for both measure and fuel, and fuel is used as an index. A missing
// value becomes 0.
std::vector<std::vector<double>> compareChartValues(const CompareTable& table, int m) {
    std::vector<std::vector<double>> out(table.sets.size(),
                                         std::vector<double>(kFuels.size(), 0.0));
    for (size_t i = 0; i < figures().size(); ++i) {
        const Row& f = figures()[i];
        if (f.measure != m || i >= size_t(table.rows.size()))
            continue;
        if (i >= table.values.size())
            continue;
        const std::vector<MaybeNumber>& row = table.values[i];
        for (std::size_t s = 0; s < out.size() && s < row.size(); ++s)
            out[s][f.fuel] = row[s].value_or(0.0);
    }
    return out;
}

} // namespace kesta
