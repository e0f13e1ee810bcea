/*
 * Draws Graph2 as bars: either energy intensity split over four fuels, read straight from a
 * results grid, or a survey figure grouped by activity, region or construction date. For a grouped
 * chart the selected entry of combo 2 picks a row of kMeasures, which supplies the SQL, the
 * arithmetic and the titles; surveyResult answers the statement and each record becomes a point. A
 * result with fewer than two groups hands over to the comparison chart. The steps run in separate
 * silent blocks, so an error in one does not keep later ones from running.
 */
#include "graphs/distribution.h"

#include "core/answers.h"
#include "core/numfmt.h"
#include "criteria/composer.h"
#include "graphs/selector.h"

#include <optional>

namespace kesta {

namespace {

// One row ties a list entry to its SQL and its arithmetic. `select` starts by closing the bracket
// that distributionStatement opens before the column name, and it must name its first result
// nblds, whatever that sums, since drawDistribution reads it by that name.
struct Measure {
    const char16_t* entry;
    const char16_t* select; // follows the column name in the statement
    const char16_t* unit;
    const char16_t* axis; // the unit in words, the title of the value axis
    // True when the statement also selects e; drawDistribution asks for that field only then.
    bool usesE;
    // Turns the sums into the plotted unit. For MBtus Per Bld, nblds = 200 and e = 1,000,000 give
    // 5000 / 1000 = 5.
    double (*value)(double nblds, double e);
};

// Quotients fail on a zero divisor, as the sums of an empty group would.
double quotient(double a, double b) {
    if (b == 0.0)
        throw Error(QStringLiteral("Division by zero"));
    return a / b;
}

const Measure kMeasures[] = {
    {u"Total Sq. Ft.", u"], sum([sqft5]) as nblds from Main ", u" (Million SqFt)", u"Million sq ft",
     false, [](double n, double) { return n / 1e6; }},
    {u"Number of Buildings", u"], sum([adjwt5]) as nblds from Main ", u" (No. of Blds.)",
     u"Buildings", false, [](double n, double) { return n; }},
    {u"Average Building Size", u"], sum([sqft5])/sum([adjwt5]) as nblds from Main ",
     u" (Avg. Size of Blds.)", u"Sq ft per building", false, [](double n, double) { return n; }},
    {u"KBtus Per SqFt", u"], sum([sqft5]) as nblds, sum([mfbtu5]) as e from Main ",
     u" (KBtus Per SqFt)", u"Thousand Btu per sq ft", true,
     [](double n, double e) { return quotient(e, n); }},
    {u"MBtus Per Bld", u"], sum([adjwt5]) as nblds, sum([mfbtu5]) as e from Main ",
     u" (MBtus Per Bld)", u"Million Btu per building", true,
     [](double n, double e) { return quotient(e, n) / 1000; }},
    {u"MBtus Per Worker", u"], sum([nwker5]) as nblds, sum([mfbtu5]) as e from Main ",
     u" (MBtus Per Worker)", u"Million Btu per worker", true,
     [](double n, double e) { return quotient(e, n) / 1000; }},
    {u"TBtus Total Energy", u"], sum([mfbtu5]) as nblds from Main ", u" (TBtus Total Energy)",
     u"Trillion Btu", false, [](double n, double) { return n / 1e9; }},
    {u"Energy Cost Per SqFt",
     u"], sum([sqft5]) as nblds, (sum([elexp]) + sum([ngexp]) + sum([fkexp]) + sum([stexp]) + "
     u"sum([hwexp])) as e from Main ",
     u" (Energy Cost Per SqFt)", u"Dollars per sq ft", true,
     [](double n, double e) { return quotient(e, n); }},
};

// The match is exact, so an entry of the measure list has to be spelled as in kMeasures; null
// means no such measure, as for an empty entry.
const Measure* findMeasure(const QString& entry) {
    for (const Measure& m : kMeasures)
        if (entry == QStringView(m.entry))
            return &m;
    return nullptr;
}

struct Label {
    const char16_t* code;
    const char16_t* text;
};

// Codes are compared as text, so the leading zero counts: "01" matches and "1" does not. The codes
// have gaps, and one not listed has no label.
const Label kPbaLabels[] = {
    {u"01", u"Vacant"},         {u"02", u"Office"},      {u"03", u"Merc./Service"},
    {u"04", u"Other"},          {u"05", u"Warehouse"},   {u"06", u"Food Sales"},
    {u"07", u"Public Order"},   {u"08", u"Health Care"}, {u"12", u"Religious"},
    {u"13", u"Public Assemb."}, {u"14", u"Education"},   {u"15", u"Food Service"},
    {u"17", u"Lodging"},        {u"20", u"Parking"}};
const char16_t* const kRegionLabels[] = {u"Northeast", u"Midwest", u"South", u"West"};
const char16_t* const kVintageLabels[] = {u"1899",  u"00-09", u"10-19", u"20-29",
                                          u"30-39", u"40-49", u"50-59", u"60-69",
                                          u"70-79", u"80-89", u"90-92"};

// Numbers count from 1, so region 3 reads labels[2], South. `n` must be the array's length, as it
// is the only upper bound on the index; text that is no number, or a number outside 1 to n, gives
// nullopt.
std::optional<QString> numberedLabel(const QVariant& v, const char16_t* const* labels, int n) {
    bool ok = false;
    const double d = v.toDouble(&ok);
    const auto i = ok ? wholeNumber(d) : std::nullopt;
    if (!i || *i < 1 || *i > n)
        return std::nullopt;
    return QString::fromUtf16(labels[*i - 1]);
}

// The bar label of a grouped value; nullopt when the value has none.
std::optional<QString> barLabel(const QString& kind, const QVariant& v) {
    if (v.isNull())
        return std::nullopt;
    if (kind == QLatin1String("pba")) {
        const QString code = v.toString();
        for (const Label& l : kPbaLabels)
            if (code == QStringView(l.code))
                return QString::fromUtf16(l.text);
        return std::nullopt;
    }
    if (kind == QLatin1String("region"))
        return numberedLabel(v, kRegionLabels, 4);
    return numberedLabel(v, kVintageLabels, 11);
}

QString heading(const QString& kind) {
    if (kind == QLatin1String("pba"))
        return QStringLiteral("Distribution by Principal Building Activity");
    if (kind == QLatin1String("region"))
        return QStringLiteral("Distribution by Census Region");
    return QStringLiteral("Distribution by Construction Date");
}

const char16_t* const kFuelLegends[4] = {u"Electricity", u"Natural Gas", u"Fuel Oil",
                                         u"District Steam"};

// Drawing and showing are separate steps, so Graph2 takes the place of the other charts even if
// the draw request fails.
void finish(MainState& st, ChartModel& g) {
    silent([&] { g.drawRequest(2); });
    silent([&] {
        g.setVisible(true);
        st.chart(ChartId::Graph1).setVisible(false);
        st.chart(ChartId::timegraph).setVisible(false);
    });
}

} // namespace

// For column region, Number of Buildings and no clause this gives "Select [region], sum([adjwt5])
// as nblds from Main  Group by [region]". The fixed texts bring the spaces around the clause, so
// it needs none of its own.
QString distributionStatement(const QString& column, const QString& measure,
                              const QString& clause) {
    const Measure* m = findMeasure(measure);
    if (!m)
        throw Error(QStringLiteral("Invalid use of Null"));
    return QStringLiteral("Select [") + column + QString::fromUtf16(m->select) + clause +
           QStringLiteral(" Group by [") + column + QLatin1Char(']');
}

void prepareSplitChart(Context& ctx) {
    ChartModel& g = ctx.st.chart(ChartId::Graph2);
    for (int p = 1; p <= 4; ++p) {
        g.setCurrentPoint(p);
        g.setColour(p + 8);
    }
}

void drawDistribution(Context& ctx, const QString& kind, const QString& column) {
    MainState& st = ctx.st;
    ChartModel& g = st.chart(ChartId::Graph2);
    Hourglass pointer(st);
    QString clause;
    silent([&] {
        clause = makesql(st, u"short");
        // A clause under 10 characters is taken to hold no condition and is dropped, so the
        // statement covers all of Main.
        if (clause.size() < 10)
            clause.clear();
    });

    // The fuel split needs no query: points 1 to 4 take rows 2 to 5 of grid 0, and neither the
    // measure nor the clause plays a part.
    if (kind == QLatin1String("fuel")) {
        silent([&] {
            const Grid& grid = st.grid(0);
            g.setPointCount(4);
            g.setCurrentSet(1);
            for (int p = 1; p <= 4; ++p) {
                g.setCurrentPoint(p);
                g.setValue(shownValue(grid.cell(p + 1, kFuelSplitColumn)));
                g.setLegendText(QString::fromUtf16(kFuelLegends[p - 1]));
            }
            g.setTitle(QStringLiteral("Energy Intensity by Fuel Type (K Btus/ SqFt)"));
            g.setAxisTitle(QStringLiteral("Thousand Btu per sq ft"));
        });
        finish(st, g);
        return;
    }

    const Combo& list = st.combo(2);
    const QString entry = list.selected >= 0 && list.selected < list.entries.size()
                              ? list.entries.at(list.selected)
                              : QString();
    const Measure* measure = findMeasure(entry);
    QString statement;
    silent([&] { statement = distributionStatement(column, entry, clause); });

    std::optional<Snapshot> rs;
    bool stop = false;
    silent([&] {
        SurveyQuestion q;
        q.kind = SurveyQuestion::Kind::Distribution;
        q.boxes = st.boxes;
        q.boxes.changed = nullptr;
        q.column = column;
        q.measure = entry;
        // Bars follow the grouped column, so the same set always draws the same order.
        q.statement = statement + QStringLiteral(" Order by [") + column + QLatin1Char(']');
        rs = surveyResult(ctx, q);
        rs->moveFirst();
        // A null total in the first record is taken to mean that no building matches. The return
        // below leaves the charts as they were, since finish is not reached.
        if (rs->isNull(u"nblds")) {
            ctx.user.message(kAppTitle,
                             QStringLiteral("Sorry, there are no buildings that meet your "
                                            "criteria."));
            stop = true;
        }
    });
    if (stop)
        return;

    silent([&] {
        if (!rs)
            throw Error(QStringLiteral("Object variable not set"));
        rs->moveLast();
        // The bar loop below starts from the current record, so the cursor has to be back on the
        // first one.
        rs->moveFirst();
        if (rs->recordCount() < 2) {
            ctx.user.message(
                QStringLiteral("Inappropriate Graphic"),
                QStringLiteral("The graph type you have selected is not appropriate for the "
                               "current set of buildings") +
                    QStringLiteral(" (you may be trying to show a distribution where there is "
                                   "only one dimension).") +
                    QStringLiteral("\r\n\r\n") +
                    QStringLiteral("The Comparison graphic will be automatically displayed to "
                                   "avoid confusion."));
            stop = true;
        }
    });
    if (stop) {
        // The selection by program runs the graph-type handler, which draws the comparison.
        // A fall-back without a pointer of its own would leave the hourglass to this routine.
        ctx.st.setHourglass(false);
        selectCombo(ctx, 0, 0);
        return;
    }

    silent([&] {
        if (!rs || !measure)
            throw Error(QStringLiteral("Object variable not set"));
        g.setPointCount(rs->recordCount());
        g.setTitle(heading(kind) + QString::fromUtf16(measure->unit));
        g.setAxisTitle(QString::fromUtf16(measure->axis));
        g.setStyle(0);
        g.setKind(3);
    });

    silent([&] {
        if (!rs || !measure)
            throw Error(QStringLiteral("Object variable not set"));
        const int n = rs->recordCount();
        QString label;
        for (int i = 1; i <= n; ++i) {
            // A group without a label repeats the label of the bar before it, and as the first bar
            // it stays blank: code 09 after 08 would read Health Care again.
            silent([&] { label = barLabel(kind, rs->field(column)).value_or(label); });
            // A bar whose quotient fails shows 0 rather than the last chart's value.
            double v = 0.0;
            silent([&] {
                const double e = measure->usesE ? rs->number(u"e") : 0.0;
                v = measure->value(rs->number(u"nblds"), e);
            });
            g.setCurrentPoint(i);
            g.setLegendText(label);
            g.setValue(v);
            g.setColour(i);
            // The cursor moves only while a record is left, so it ends on the last one rather than
            // past it.
            if (i < n)
                rs->moveNext();
        }
    });

    finish(st, g);
}

} // namespace kesta
