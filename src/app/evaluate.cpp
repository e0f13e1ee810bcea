#include "app/evaluate.h"

#include "core/answers.h"
#include "core/database.h"
#include "core/gauge.h"
#include "core/numfmt.h"
#include "core/smallsets.h"
#include "core/surveyfile.h"
#include "criteria/composer.h"
#include "graphs/selector.h"
#include "sets/record.h"

#include <cmath>
#include <optional>

namespace kesta {
namespace {

// A sum of the result row, or a quotient of sums; a Null sum or a quotient without a usable
// divisor is missing and shows as the empty text.
using Num = MaybeNumber;

const QString kCrLf = QStringLiteral("\r\n");
const QString kUntitled = QStringLiteral("Untitled");

Num sum(const Snapshot& s, QStringView column) {
    return s.maybeNumber(column);
}

Num shown(Num v, Fmt f) {
    if (!v)
        return std::nullopt;
    return readNumber(format(*v, f)).value_or(0.0);
}

struct Row {
    Num total, perBuilding, perSqft, perWorker;
};

struct Sums {
    Num sqft, workers, weight;
};

Row consumption(Num x, const Sums& s) {
    return {quotient(x, 1e9), quotient(quotient(x, s.weight), 1000.0), quotient(x, s.sqft),
            quotient(quotient(x, s.workers), 1000.0)};
}

Row expenditure(Num x, const Sums& s) {
    return {quotient(x, 1e6), quotient(x, s.weight), quotient(x, s.sqft), quotient(x, s.workers)};
}

void writeRow(Grid& g, int row, const Row& v) {
    g.setCell(row, 1, format(v.total, Fmt::Two));
    g.setCell(row, 2, format(v.perBuilding, Fmt::Two));
    g.setCell(row, 3, format(v.perSqft, Fmt::Two));
    g.setCell(row, 4, format(v.perWorker, Fmt::Two));
}

// The total of a column is what the shown cells add up to, so that it agrees with the figures
// a reader sees; a column with no number in it has no total.
void writeShownTotal(Grid& g, int row, int firstRow, int lastRow) {
    for (int c = 1; c <= 4; ++c) {
        Num total;
        for (int r = firstRow; r <= lastRow; ++r)
            if (const auto v = readNumber(g.cell(r, c)))
                total = total.value_or(0.0) + *v;
        g.setCell(row, c, format(total, Fmt::Two));
    }
}

QString smallSetMessage(const QString& count, bool one) {
    QString text = one ? QStringLiteral("There is only ") + count +
                             QStringLiteral(" building in your selection.")
                       : QStringLiteral("There are only ") + count +
                             QStringLiteral(" buildings in your selection.");
    return text +
           QStringLiteral("  This is an insufficient number to ensure statistical validity (20 "
                          "is the minimum set size recommended by QVA).") +
           kCrLf + kCrLf + QStringLiteral("Do want to continue anyway?");
}

struct Fuel {
    const char16_t* consumption;
    const char16_t* expenditure; // nullptr: all main fuels, totalled from the shown cells
};
constexpr Fuel kFuels[6] = {{u"electot", u"elExptot"}, {u"ngtot", u"ngExptot"},
                            {u"fktot", u"fkExptot"},   {u"sttot", u"stExptot"},
                            {u"hwtot", u"hwExptot"},   {u"mftot", nullptr}};

struct Lighting {
    const char16_t* buildings;
    const char16_t* floorspace;
};
constexpr Lighting kLighting[5] = {{u"totbulbs", u"totbulbsf"},
                                   {u"totfluors", u"totfluorsf"},
                                   {u"totcflrs", u"totcflrsf"},
                                   {u"tothids", u"tothidsf"},
                                   {u"tototlts", u"tototltsf"}};

constexpr double kPrimary = 3.02;

/// The set's results as numbers, in the units of the stored record.
SetFigures figuresOf(const Snapshot& s) {
    SetFigures f;
    f.buildings = quotient(sum(s, u"wttot"), 1000.0);
    f.surveyed = sum(s, u"nblds");
    f.workers = quotient(sum(s, u"nwkertot"), 1000.0);
    f.floorspace = quotient(sum(s, u"sqfttot"), 1e6);
    f.consumption[0] = times(quotient(sum(s, kFuels[0].consumption), 1e9), kPrimary);
    for (int i = 0; i < 6; ++i)
        f.consumption[static_cast<size_t>(i + 1)] = quotient(sum(s, kFuels[i].consumption), 1e9);
    MaybeNumber all;
    for (int i = 0; i < 5; ++i) {
        const MaybeNumber x = quotient(sum(s, kFuels[i].expenditure), 1e6);
        f.expenditure[static_cast<size_t>(i)] = x;
        if (x)
            all = all.value_or(0.0) + *x;
    }
    f.expenditure[5] = all;
    for (int i = 0; i < 5; ++i) {
        f.lightingBuildings[static_cast<size_t>(i)] =
            quotient(sum(s, kLighting[i].buildings), 1000.0);
        f.lightingFloorspace[static_cast<size_t>(i)] =
            quotient(sum(s, kLighting[i].floorspace), 1e8);
    }
    return f;
}

// Steps after the query: the sample size test, then the panel, the grids, the chart and the
// stored "Untitled" set. Returns early where the set is not to be shown.
void showResult(Context& ctx, const SurveyQuestion& q, const Snapshot& s) {
    MainState& st = ctx.st;
    const Num nblds = s.eof() ? std::nullopt : sum(s, u"nblds");
    if (!nblds) {
        ctx.user.message(kAppTitle,
                         QStringLiteral("Sorry, there are no buildings that meet your criteria."));
        return;
    }
    const QString count = s.text(u"nblds");
    if (*nblds < kFewSurveyed) {
        const User::Reply r = ctx.user.message(
            QStringLiteral("Insufficient Buildings"), smallSetMessage(count, *nblds == 1),
            User::Buttons::YesNoCancel, User::Icon::Warning, User::Reply::Yes);
        if (r != User::Reply::Yes)
            return;
        st.setTrashVisible(true);
        st.setStoreEnabled(false);
    } else {
        st.setTrashVisible(false);
        st.setStoreEnabled(true);
    }

    // Every quantity is read before the first text is written, so that a set is shown whole.
    const Sums sums{sum(s, u"sqfttot"), sum(s, u"nwkertot"), sum(s, u"wttot")};
    Row used[6], spent[5];
    for (int i = 0; i < 6; ++i) {
        used[i] = consumption(sum(s, kFuels[i].consumption), sums);
        if (kFuels[i].expenditure)
            spent[i] = expenditure(sum(s, kFuels[i].expenditure), sums);
    }
    Num lightBlds[5], lightFloor[5];
    for (int i = 0; i < 5; ++i) {
        lightBlds[i] = sum(s, kLighting[i].buildings);
        lightFloor[i] = sum(s, kLighting[i].floorspace);
    }

    st.setPanel(PanelBox::bldcount, count);
    Num B = shown(quotient(sums.weight, 1000.0), Fmt::One);
    if (B)
        B = static_cast<double>(static_cast<float>(*B)); // read back in single precision
    const Num F = shown(quotient(sums.sqft, 1e6), Fmt::Whole);
    const Num W = shown(quotient(sums.workers, 1000.0), Fmt::Whole);
    st.setPanel(PanelBox::nworkers, format(quotient(sums.workers, 1000.0), Fmt::Whole));
    st.setPanel(PanelBox::nbuildings, format(B, Fmt::Two));
    st.setPanel(PanelBox::floorspace, format(quotient(sums.sqft, 1e6), Fmt::Whole));
    st.setPanel(PanelBox::floorspaceperbld, format(quotient(F, B), Fmt::One));
    st.setPanel(PanelBox::floorspaceperworker, format(times(quotient(F, W), 1000.0), Fmt::One));

    Grid& cons = st.grid(0);
    writeRow(cons, 1,
             {times(used[0].total, kPrimary), times(used[0].perBuilding, kPrimary),
              times(used[0].perSqft, kPrimary), times(used[0].perWorker, kPrimary)});
    for (int i = 0; i < 6; ++i)
        writeRow(cons, i + 2, used[i]);

    showgage(ctx, QStringLiteral("Getting Main Fuels Expenditure Data..."), 50);
    Grid& exps = st.grid(1);
    writeRow(exps, 1, {});
    for (int i = 0; i < 5; ++i)
        writeRow(exps, i + 2, spent[i]);
    writeShownTotal(exps, 7, 2, 6);

    showgage(ctx, QStringLiteral("Getting Lighting Data..."), 80);
    Grid& light = st.grid(2);
    for (int i = 0; i < 5; ++i) {
        light.setCell(i + 1, 1, format(quotient(lightBlds[i], 1000.0), Fmt::Two));
        light.setCell(i + 1, 2, format(quotient(lightFloor[i], 1e8), Fmt::Whole));
        light.setCell(i + 1, 3, format(quotient(quotient(lightFloor[i], F), 1e6), Fmt::One));
    }

    for (int g = 0; g < 3; ++g)
        st.grid(g).setCell(0, 0, kUntitled);
    ShownSet shownSet;
    shownSet.kind = ShownSet::Kind::Evaluated;
    shownSet.boxes = q.boxes;
    shownSet.clause = composition(q.boxes)->clause;
    shownSet.name = kUntitled;
    shownSet.figures = figuresOf(s);
    shownSet.file = ctx.databasePath();
    shownSet.fileGeneration = ctx.file ? ctx.file->generation() : 0;
    st.setShown(std::move(shownSet));

    showgage(ctx, QStringLiteral("Setting Up Graphs..."), 90);
    silent([&] { redrawSelectedChart(ctx); });
    silent([&] { dostore(ctx, kUntitled); });
}

} // namespace

void showNewSet(Context& ctx) {
    ctx.st.setHourglass(true);
    showgage(ctx, QStringLiteral("start"), 10);
    showgage(ctx, QStringLiteral("Setting Query Definition..."), 10);
    SurveyQuestion q;
    silent([&] {
        q.boxes = ctx.st.boxes;
        q.boxes.changed = nullptr;
        q.statement = composition(q.boxes)->statement;
    });
    showgage(ctx, QStringLiteral("Beginning Query..."), 30);
    // A file changed outside the program is taken in before its figures are read.
    if (ctx.file)
        ctx.file->check();

    // A set that cannot be evaluated must neither wipe out the one on screen nor be stored.
    std::optional<Snapshot> result;
    try {
        result = surveyResult(ctx, q);
    } catch (const std::exception& e) {
        ctx.user.message(kAppTitle, errorText(e));
    }
    if (result) {
        showgage(ctx, QStringLiteral("Getting Main Fuels Consumption Data..."), 40);
        result->moveFirst();
        silent([&] { showResult(ctx, q, *result); });
    }

    ctx.st.setHourglass(false);
    showgage(ctx, QStringLiteral("end"), 100);
}

} // namespace kesta
