#pragma once
// The variables of `main` that the program's figures sum, and the figures of the results panel,
// the grids and the distribution charts as measures over them. The column store's estimator
// (survey/estimate.h) reads this table, and so does the tests' SQL estimator, so that both
// estimate the same figures under the same ids and labels.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <span>

namespace kesta {

/// A variable summed by the figures: a column of `main`, or the expenditure of all main fuels
/// (the five expenditure columns added, a Null adding nothing, as the expenditures grid's total
/// row and the cost measure of the distributions add them). The columns hold each building's
/// value already multiplied by its weight `adjwt5`.
enum class Var : std::uint8_t {
    adjwt5,
    n,
    sqft5,
    nwker5,
    elbtu5,
    ngbtu5,
    fkbtu5,
    stbtu5,
    hwbtu5,
    mfbtu5,
    elexp,
    ngexp,
    fkexp,
    stexp,
    hwexp,
    bulbs,
    fluors,
    cflrs,
    hids,
    otlts,
    bulbsf,
    fluorsf,
    cflrsf,
    hidsf,
    otltsf,
    expenditure,
};
inline constexpr int kVarCount = 26;
/// The variables that are columns of `main` (all but the expenditure of all main fuels).
inline constexpr int kColumnVarCount = 25;

inline int vi(Var v) {
    return static_cast<int>(v);
}

/// The column of `main` a variable reads ("adjwt5", "elExp"); empty for `Var::expenditure`.
QString varColumn(Var v);
/// The variable as an SQL expression over `main`: "[adjwt5]", or the sum of the five
/// expenditures for `Var::expenditure`.
QString varExpression(Var v);

/// What a figure estimates: scale x the total of `num` over the domain, or scale x the ratio of
/// the totals of `num` and `den`. A figure that is a share of a whole (a percentage: 100) says
/// so in `whole`, and its interval is then taken on the logit scale.
struct Measure {
    Var num = Var::adjwt5;
    std::optional<Var> den;
    double scale = 1;
    double whole = 0; // 0: no share
};

/// One figure of the results panel or of a grid, or one bar of the fuel split.
struct FigureDef {
    QString id;    // "nbuildings", "consumption:2:1", "fuel:1"
    QString label; // what the figure is, in words
    Measure measure;
    int grid; // -1 for the panel (row is then the index in Reliability::panel), else 0 to 2
    int row;  // grid row from 1
    int col;  // grid column from 1
};

/// The figures of the panel and the three grids, the panel first, then the grids row by row.
std::span<const FigureDef> reliabilityFigures();
/// The four bars of the fuel split: the consumption grid's per-square-foot figures of rows 2 to
/// 5 (electricity, natural gas, fuel oil, district steam), ids "fuel:1" to "fuel:4".
std::span<const FigureDef> fuelSplitFigures();
/// The measure of a distribution chart by the entry text of its measure list ("Total Sq. Ft.",
/// "KBtus Per SqFt", ...); nullptr when there is none.
const Measure* distributionMeasure(QStringView entry);
/// The column a distribution kind groups by: "PBA5" for "pba", "REGION5" for "region",
/// "YRCONC5" for "vintage"; empty for any other kind.
QString distributionColumn(QStringView kind);

} // namespace kesta
