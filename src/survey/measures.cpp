#include "survey/measures.h"

#include <array>
#include <vector>

namespace kesta {
namespace {

// The spelling of each column as the statements of the program write it.
const char* const kColumns[kColumnVarCount] = {
    "adjwt5", "n",     "sqft5",  "nwker5",  "elbtu5", "ngbtu5", "fkbtu5", "stbtu5", "hwbtu5",
    "mfbtu5", "elexp", "ngexp",  "fkexp",   "stexp",  "hwexp",  "bulbs",  "fluors", "cflrs",
    "hids",   "otlts", "bulbsf", "fluorsf", "cflrsf", "hidsf",  "otltsf"};

struct Fuel {
    Var column;
    const char* words;
};

const Fuel kConsumption[] = {{Var::elbtu5, "electricity"},        {Var::ngbtu5, "natural gas"},
                             {Var::fkbtu5, "fuel oil"},           {Var::stbtu5, "district steam"},
                             {Var::hwbtu5, "district hot water"}, {Var::mfbtu5, "all main fuels"}};
const Fuel kSpending[] = {{Var::elexp, "electricity"},
                          {Var::ngexp, "natural gas"},
                          {Var::fkexp, "fuel oil"},
                          {Var::stexp, "district steam"},
                          {Var::hwexp, "district hot water"}};
const Fuel kLighting[] = {{Var::bulbs, "incandescent bulbs"},
                          {Var::fluors, "fluorescent lighting"},
                          {Var::cflrs, "compact fluorescent lighting"},
                          {Var::hids, "high intensity discharge lighting"},
                          {Var::otlts, "other lighting"}};
// The floorspace lit by each kind, in the order of kLighting.
const Var kLit[] = {Var::bulbsf, Var::fluorsf, Var::cflrsf, Var::hidsf, Var::otltsf};

QString cellId(const char* grid, int row, int col) {
    return QLatin1String(grid) + QLatin1Char(':') + QString::number(row) + QLatin1Char(':') +
           QString::number(col);
}

/// A fuel's four cells: total, per building, per square foot, per worker. Consumption is in
/// thousand Btu (trillion Btu total, million Btu per building and per worker, thousand Btu per
/// square foot); expenditure in dollars (million dollars total, dollars otherwise).
std::array<FigureDef, 4> fuelCells(const char* grid, int g, int row, Var column,
                                   const QString& words, bool btu, double factor) {
    const QString what =
        (btu ? QStringLiteral("consumption of ") : QStringLiteral("expenditure for ")) + words;
    const double perBuilding = btu ? 1e-3 : 1;
    return {{{cellId(grid, row, 1),
              QStringLiteral("total ") + what,
              {column, {}, factor * (btu ? 1e-9 : 1e-6)},
              g,
              row,
              1},
             {cellId(grid, row, 2),
              what + QStringLiteral(" per building"),
              {column, Var::adjwt5, factor * perBuilding},
              g,
              row,
              2},
             {cellId(grid, row, 3),
              what + QStringLiteral(" per square foot"),
              {column, Var::sqft5, factor},
              g,
              row,
              3},
             {cellId(grid, row, 4),
              what + QStringLiteral(" per worker"),
              {column, Var::nwker5, factor * perBuilding},
              g,
              row,
              4}}};
}

std::vector<FigureDef> makeReliabilityFigures() {
    std::vector<FigureDef> out;
    // The panel shows F / B and F / W x 1000 from the rounded B, F and W on screen; their
    // errors are those of the unrounded ratios sqft / buildings and sqft / workers.
    out.push_back({QStringLiteral("nbuildings"),
                   QStringLiteral("thousand buildings"),
                   {Var::adjwt5, {}, 1e-3},
                   -1,
                   0,
                   0});
    out.push_back({QStringLiteral("nworkers"),
                   QStringLiteral("thousand workers"),
                   {Var::nwker5, {}, 1e-3},
                   -1,
                   1,
                   0});
    out.push_back({QStringLiteral("floorspace"),
                   QStringLiteral("million square feet"),
                   {Var::sqft5, {}, 1e-6},
                   -1,
                   2,
                   0});
    out.push_back({QStringLiteral("floorspaceperbld"),
                   QStringLiteral("thousand square feet per building"),
                   {Var::sqft5, Var::adjwt5, 1e-3},
                   -1,
                   3,
                   0});
    out.push_back({QStringLiteral("floorspaceperworker"),
                   QStringLiteral("square feet per worker"),
                   {Var::sqft5, Var::nwker5, 1},
                   -1,
                   4,
                   0});

    // Consumption grid: row 1 is primary electricity (site electricity x 3.02), rows 2 to 7
    // the six fuels.
    for (int row = 1; row <= 7; ++row) {
        const Fuel& fuel = kConsumption[row == 1 ? 0 : row - 2];
        const QString words =
            row == 1 ? QStringLiteral("primary electricity") : QString::fromLatin1(fuel.words);
        for (const FigureDef& f :
             fuelCells("consumption", 0, row, fuel.column, words, true, row == 1 ? 3.02 : 1))
            out.push_back(f);
    }
    // Expenditures grid: rows 2 to 6 the five fuels, row 7 their sum (the shown row adds the
    // rounded cells above it; its error is that of the unrounded sum).
    for (int row = 2; row <= 7; ++row) {
        const bool all = row == 7;
        for (const FigureDef& f :
             fuelCells("expenditures", 1, row, all ? Var::expenditure : kSpending[row - 2].column,
                       all ? QStringLiteral("all main fuels")
                           : QString::fromLatin1(kSpending[row - 2].words),
                       false, 1))
            out.push_back(f);
    }
    // Lighting grid: thousand buildings, million square feet lit (the floorspace columns hold
    // square feet x percent), and the percent of floorspace lit, which the grid takes through
    // the rounded F; its error is that of the unrounded ratio.
    for (int row = 1; row <= 5; ++row) {
        const QString words = QString::fromLatin1(kLighting[row - 1].words);
        const Var lit = kLit[row - 1];
        out.push_back({cellId("lighting", row, 1),
                       QStringLiteral("thousand buildings with ") + words,
                       {kLighting[row - 1].column, {}, 1e-3},
                       2,
                       row,
                       1});
        out.push_back({cellId("lighting", row, 2),
                       QStringLiteral("million square feet lit with ") + words,
                       {lit, {}, 1e-8},
                       2,
                       row,
                       2});
        out.push_back({cellId("lighting", row, 3),
                       QStringLiteral("percent of floorspace lit with ") + words,
                       {lit, Var::sqft5, 1, 100},
                       2,
                       row,
                       3});
    }
    return out;
}

std::vector<FigureDef> makeFuelSplit() {
    std::vector<FigureDef> out;
    for (int i = 0; i < 4; ++i) {
        FigureDef f = fuelCells("fuel", -1, i + 1, kConsumption[i].column,
                                QString::fromLatin1(kConsumption[i].words), true, 1)[2];
        f.id = QStringLiteral("fuel:") + QString::number(i + 1);
        out.push_back(f);
    }
    return out;
}

struct Distribution {
    const char* entry;
    Measure measure;
};

const Distribution kDistributions[] = {
    {"Total Sq. Ft.", {Var::sqft5, {}, 1e-6}},
    {"Number of Buildings", {Var::adjwt5, {}, 1}},
    {"Average Building Size", {Var::sqft5, Var::adjwt5, 1}},
    {"KBtus Per SqFt", {Var::mfbtu5, Var::sqft5, 1}},
    {"MBtus Per Bld", {Var::mfbtu5, Var::adjwt5, 1e-3}},
    {"MBtus Per Worker", {Var::mfbtu5, Var::nwker5, 1e-3}},
    {"TBtus Total Energy", {Var::mfbtu5, {}, 1e-9}},
    {"Energy Cost Per SqFt", {Var::expenditure, Var::sqft5, 1}},
};

} // namespace

QString varColumn(Var v) {
    return v == Var::expenditure ? QString() : QString::fromLatin1(kColumns[vi(v)]);
}

QString varExpression(Var v) {
    if (v == Var::expenditure)
        return QStringLiteral("(coalesce([elexp], 0) + coalesce([ngexp], 0) + coalesce([fkexp], "
                              "0) + coalesce([stexp], 0) + coalesce([hwexp], 0))");
    return QLatin1Char('[') + varColumn(v) + QLatin1Char(']');
}

std::span<const FigureDef> reliabilityFigures() {
    static const std::vector<FigureDef> figures = makeReliabilityFigures();
    return figures;
}

std::span<const FigureDef> fuelSplitFigures() {
    static const std::vector<FigureDef> figures = makeFuelSplit();
    return figures;
}

const Measure* distributionMeasure(QStringView entry) {
    for (const Distribution& d : kDistributions)
        if (entry == QLatin1String(d.entry))
            return &d.measure;
    return nullptr;
}

QString distributionColumn(QStringView kind) {
    if (kind == u"pba")
        return QStringLiteral("PBA5");
    if (kind == u"region")
        return QStringLiteral("REGION5");
    if (kind == u"vintage")
        return QStringLiteral("YRCONC5");
    return {};
}

} // namespace kesta
