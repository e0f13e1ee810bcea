/*
 * Draws energy or cost by construction-date class, as one series for all activities or one series
 * per ticked activity. Both draws start with beginTimeChart(), which hides the other charts, sets
 * kind and titles and runs the grouped statement. They then walk the rows once: classPoint() gives
 * the point and pointValue() the height. The chart model works on a current set and a current
 * point, so the order of the setter calls matters. Steps run in separate silent() calls, so that a
 * failed one does not keep the later ones from running.
 */
#include "graphs/timegraph.h"

#include "core/answers.h"
#include "core/numfmt.h"
#include "criteria/composer.h"

#include <memory>
#include <optional>

namespace kesta {

namespace {

// Class c of a row is point c and uses label c - 1: class 5 stands under "30-39".
const char16_t* const kClassLabels[11] = {u"1899",  u"00-10", u"11-19", u"20-29",
                                          u"30-39", u"40-49", u"50-59", u"60-69",
                                          u"70-79", u"80-89", u"90-92"};

struct Activity {
    const char16_t* code;
    const char16_t* name;
};
// The codes have gaps and are compared as text, so the leading zero counts: "02" finds "Office",
// "2" finds nothing.
const Activity kActivities[] = {{u"01", u"Vacant"},
                                {u"02", u"Office"},
                                {u"03", u"Mercantile and Service"},
                                {u"04", u"Other"},
                                {u"05", u"Warehouse and Storage"},
                                {u"06", u"Food Sales"},
                                {u"07", u"Public Order and Safety"},
                                {u"08", u"Health Care"},
                                {u"12", u"Religious Worship"},
                                {u"13", u"Public Assembly"},
                                {u"14", u"Education"},
                                {u"15", u"Food Service"},
                                {u"17", u"Lodging"},
                                {u"20", u"Parking Garage"}};

QString activityName(const QString& code) {
    for (const Activity& a : kActivities)
        if (code == QStringView(a.code))
            return QString::fromUtf16(a.name);
    return QString();
}

// The fuel sums F: dollars for the cost measure, thousand Btu otherwise.
QString fuelSums(int measure) {
    // Both forms give their sums the same column names, so pointValue() reads either without
    // knowing which was run. The cost total is added up from the five fuels, while the Btu total
    // has a column of its own.
    if (measure == 4)
        return QStringLiteral("sum([elexp]) as electot, "
                              "sum([ngexp]) as ngtot, "
                              "sum([fkexp]) as fktot, "
                              "sum([stexp]) as sttot, "
                              "sum([hwexp]) as hwtot, "
                              "(sum([elexp]) + sum([ngexp]) + sum([fkexp]) + sum([stexp]) + "
                              "sum([hwexp])) as mftot, ");
    return QStringLiteral("sum([elbtu5]) as electot, "
                          "sum([ngbtu5]) as ngtot, "
                          "sum([fkbtu5]) as fktot, "
                          "sum([stbtu5]) as sttot, "
                          "sum([hwbtu5]) as hwtot, "
                          "sum([mfbtu5]) as mftot, ");
}

// The denominators of all measures are selected whatever the measure. The closing space matters,
// since the clause is appended directly.
const QString kTail = QStringLiteral("sum([sqft5]) as sqfttot, "
                                     "sum([nwker5]) as nwkertot, "
                                     "sum([adjwt5]) as wttot, "
                                     "sum([n]) as nblds, "
                                     "[yrconc5] from Main ");

// Numerator by the fuel list, denominator by the measure list.
double pointValue(const Snapshot& rs, int fuel, int measure) {
    static const char16_t* const numerators[4] = {u"electot", u"ngtot", u"fktot", u"mftot"};
    // The index is -1 when nothing is selected in the fuel list; it must be refused before it
    // reaches the array.
    if (fuel < 0 || fuel > 3)
        throw Error(QStringLiteral("Invalid procedure call or argument"));
    const double num = rs.number(numerators[fuel]);
    double den = 0.0;
    switch (measure) {
    case 0:
    case 4:
        // 500,000 thousand Btu over 10,000 sq ft gives 50 thousand Btu per sq ft; with measure 4
        // the numerator is in dollars.
        den = rs.number(u"sqfttot");
        break;
    case 1:
        // The factor 1000 turns thousand Btu into million Btu: 6,000,000 thousand Btu for a weight
        // of 20 buildings gives 300 million Btu per building.
        den = rs.number(u"wttot") * 1000;
        break;
    case 2:
        den = rs.number(u"nwkertot") * 1000;
        break;
    case 3:
        den = 1;
        break;
    default:
        throw Error(QStringLiteral("Invalid procedure call or argument"));
    }
    // Throwing leaves the point a gap, where the division would give infinity or not a number.
    if (den == 0.0)
        throw Error(QStringLiteral("Division by zero"));
    return num / den;
}

// The point of a row: its construction-date class, used as an integer.
int classPoint(const Snapshot& rs) {
    const auto point = truncated<int>(rs.number(u"yrconc5"));
    if (!point)
        throw Error(QStringLiteral("Overflow"));
    return *point;
}

// A clause of fewer than ten characters counts as no restriction and becomes the empty text.
QString shortClause(const MainState& st) {
    QString clause;
    silent([&] {
        clause = makesql(st, u"short");
        if (clause.size() < 10)
            clause.clear();
    });
    return clause;
}

// Graph types other than 5 and 6 leave the chart's kind as it was.
void setKindByType(MainState& st, ChartModel& g) {
    const int type = st.combo(0).selected;
    if (type == 5)
        g.setKind(8);
    else if (type == 6)
        g.setKind(6);
}

// Every point of the current series at 0; a class that no row fills stays a gap in the line
// view.
void zeroSeries(ChartModel& g) {
    // Works on the current set, which the caller must choose first, and leaves point 11 current,
    // so a caller must set the point again before writing.
    for (int p = 1; p <= 11; ++p) {
        g.setCurrentPoint(p);
        g.clearValue();
    }
}

// The unit of each measure, the title of the value axis. The total is drawn as summed, in
// thousand Btu.
const char16_t* const kUnits[5] = {u"Thousand Btu per sq ft", u"Million Btu per building",
                                   u"Million Btu per worker", u"Thousand Btu",
                                   u"Dollars per sq ft"};

// The chart names the fuel and the measure it draws.
void setTitles(const MainState& st, ChartModel& g) {
    const Combo& fuels = st.combo(1);
    const Combo& measures = st.combo(2);
    auto entry = [](const Combo& c) {
        return c.selected >= 0 && c.selected < c.entries.size() ? c.entries.at(c.selected)
                                                                : QString();
    };
    const QString fuel = entry(fuels), measure = entry(measures);
    // Without a selection in both lists the title is cleared, so that an earlier chart's title
    // does not stay.
    g.setTitle(fuel.isEmpty() || measure.isEmpty()
                   ? QString()
                   : fuel + QStringLiteral(" by Construction Date (") + measure + QLatin1Char(')'));
    g.setAxisTitle(measures.selected >= 0 && measures.selected < 5
                       ? QString::fromUtf16(kUnits[measures.selected])
                       : QString());
}

std::optional<Snapshot> run(Context& ctx, SurveyQuestion::Kind kind, int measure,
                            const QString& statement) {
    SurveyQuestion q;
    q.kind = kind;
    q.boxes = ctx.st.boxes;
    // The question has its own copy of the boxes; the change hook is dropped so that the copy does
    // not carry the callback of the boxes on screen.
    q.boxes.changed = nullptr;
    q.measureIndex = measure;
    q.statement = statement;
    Snapshot rs = surveyResult(ctx, q);
    rs.moveLast();
    // Leaves the first row current: the draws start reading there and only ever move forward.
    rs.moveFirst();
    return rs;
}

// What both construction-date charts begin with: the other two charts hidden, the kind set by
// the graph type, then the statement run under the hourglass, which stays until the chart ends.
struct TimeRun {
    std::unique_ptr<Hourglass> pointer;
    int fuel = -1, measure = -1;
    // Empty when the statement could not be run; test it before reading rows.
    std::optional<Snapshot> rs;
};

TimeRun beginTimeChart(Context& ctx, bool showNow, SurveyQuestion::Kind kind,
                       QString (*statement)(int, const QString&)) {
    MainState& st = ctx.st;
    ChartModel& g = st.chart(ChartId::timegraph);
    silent([&] {
        st.chart(ChartId::Graph2).setVisible(false);
        st.chart(ChartId::Graph1).setVisible(false);
        g.setVisible(showNow);
    });
    silent([&] { setKindByType(st, g); });
    silent([&] { setTitles(st, g); });
    const QString clause = shortClause(st);
    TimeRun t;
    t.pointer = std::make_unique<Hourglass>(st);
    // Fuel and measure are read once and handed back, so the points are computed with the measure
    // the statement was built for.
    t.fuel = st.combo(1).selected;
    t.measure = st.combo(2).selected;
    silent([&] { t.rs = run(ctx, kind, t.measure, statement(t.measure, clause)); });
    return t;
}

} // namespace

QString timeAllStatement(int measure, const QString& clause) {
    return QStringLiteral("Select ") + fuelSums(measure) + kTail + clause +
           QStringLiteral(" GROUP by [yrconc5]");
}

QString timeByActivityStatement(int measure, const QString& clause) {
    // The order by activity keeps an activity's rows together; drawTimeByActivity() relies on it,
    // as it ends a series at the first row with another code.
    return QStringLiteral("Select [pba5], ") + fuelSums(measure) + kTail + clause +
           QStringLiteral(" GROUP by [yrconc5], [pba5] Order by [pba5]");
}

void prepareTimeChart(Context& ctx) {
    ChartModel& g = ctx.st.chart(ChartId::timegraph);
    g.setPointCount(11);
    for (int p = 1; p <= 11; ++p) {
        g.setCurrentPoint(p);
        g.setPointLabel(QString::fromUtf16(kClassLabels[p - 1]));
    }
}

void drawTimeAll(Context& ctx) {
    MainState& st = ctx.st;
    if (st.starting)
        return;
    ChartModel& g = st.chart(ChartId::timegraph);
    TimeRun t = beginTimeChart(ctx, true, SurveyQuestion::Kind::TimeAll, &timeAllStatement);
    const int fuel = t.fuel, measure = t.measure;
    std::optional<Snapshot>& rs = t.rs;
    silent([&] {
        g.setSetCount(1);
        g.setCurrentSet(1);
        zeroSeries(g);
        // The one series' legend entry is that of point 1; name it even when the oldest
        // construction-date class has no buildings, so no earlier chart's name stays there.
        g.setCurrentPoint(1);
        g.setLegendText(QStringLiteral("All Activities"));
    });
    silent([&] {
        if (!rs)
            throw Error(QStringLiteral("Object variable not set"));
        const int n = rs->recordCount();
        for (int i = 1; i <= n; ++i) {
            // Each row has its own silent(), and moveNext() stands outside it: a row with a zero
            // denominator loses its point and the walk goes on.
            silent([&] {
                g.setCurrentPoint(classPoint(*rs));
                g.setLegendText(QStringLiteral("All Activities"));
                g.setValue(pointValue(*rs, fuel, measure));
            });
            if (i < n)
                rs->moveNext();
        }
    });
    silent([&] { g.drawRequest(2); });
}

void drawTimeByActivity(Context& ctx, const QString&) {
    MainState& st = ctx.st;
    if (st.starting)
        return;
    ChartModel& g = st.chart(ChartId::timegraph);
    // The chart stays hidden while its series are filled and is shown only after the draw request
    // at the end.
    TimeRun t =
        beginTimeChart(ctx, false, SurveyQuestion::Kind::TimeByActivity, &timeByActivityStatement);
    const int fuel = t.fuel, measure = t.measure;
    std::optional<Snapshot>& rs = t.rs;
    int count = 0;
    silent([&] {
        for (int i = 1; i <= 14; ++i)
            if (st.boxes.ticked(G::PBA, i))
                ++count;
        g.setSetCount(count);
    });
    silent([&] {
        // Without a result n is 0, and all series come out empty and unnamed.
        const int n = rs ? rs->recordCount() : 0;
        int row = 0; // rows taken so far
        // Series follow the order of the rows, not of the boxes: with three activities ticked and
        // no rows for the second, series 1 and 2 show the first and third, and series 3 stays
        // empty.
        for (int s = 1; s <= count; ++s) {
            g.setCurrentSet(s);
            // The legend text goes to the current point, so it must be written before zeroSeries()
            // moves that point.
            g.setCurrentPoint(s);
            // A ticked activity without rows leaves its series empty and unnamed.
            const QString code = row < n ? rs->text(u"pba5", true) : QString();
            g.setLegendText(row < n ? activityName(code) : QString());
            zeroSeries(g);
            // The row count is tested first, so nothing is read after the last row has been taken.
            while (row < n && rs->text(u"pba5", true) == code) {
                silent([&] {
                    g.setCurrentPoint(classPoint(*rs));
                    g.setValue(pointValue(*rs, fuel, measure));
                });
                // Counted even when the row's value failed; otherwise the loop would not end.
                ++row;
                if (row < n)
                    rs->moveNext();
            }
        }
    });
    silent([&] { g.drawRequest(2); });
    silent([&] { g.setVisible(true); });
}

} // namespace kesta
