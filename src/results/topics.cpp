/*
 * Gives each figure of the results panel and the grids its topic, unit, format and caption, read
 * from three constant tables. A negative grid means the panel, where the row picks the table
 * entry; in a grid the column, counted from 1, picks it and the row chooses the heading. The
 * functions index the tables directly, so callers must pass positions that exist.
 */
#include "results/topics.h"

#include "core/state.h"
#include "results/grids.h"

#include <array>

namespace kesta {
namespace {

// The panel's figures, in the order of Reliability::panel.
struct PanelFigure {
    // Already carries the unit in parentheses, so figureCaption() returns it unchanged for the
    // panel.
    const char16_t* words;
    Unit unit;
    Fmt format;
};
const std::array<PanelFigure, 5> kPanel = {{
    {u"Buildings (thousand)", Unit::ThousandBuildings, Fmt::One},
    {u"Workers (thousand)", Unit::ThousandWorkers, Fmt::Whole},
    {u"Floorspace (million sq ft)", Unit::MillionSqft, Fmt::Whole},
    {u"Floorspace (thousand sq ft per building)", Unit::ThousandSqftPerBuilding, Fmt::One},
    {u"Floorspace (sq ft per worker)", Unit::SqftPerWorker, Fmt::One},
}};

// The value columns of the consumption and expenditures grids.
const std::array<std::array<Unit, 4>, 2> kFuelUnits = {{
    {Unit::TrillionBtu, Unit::MillionBtuPerBuilding, Unit::ThousandBtuPerSqft,
     Unit::MillionBtuPerWorker},
    {Unit::MillionDollars, Unit::DollarsPerBuilding, Unit::DollarsPerSqft, Unit::DollarsPerWorker},
}};

// The lighting grid's columns: what each counts, its unit in parentheses, and its format.
struct LightingColumn {
    const char16_t* words;
    const char16_t* unit;
    Unit sheetUnit;
    Fmt format;
};
const std::array<LightingColumn, 3> kLighting = {{
    {u"buildings", u"thousand", Unit::ThousandBuildings, Fmt::Two},
    {u"floorspace lit", u"million sq ft", Unit::MillionSqft, Fmt::Whole},
    {u"floorspace lit", u"percent", Unit::PercentOfFloorspace, Fmt::One},
}};

// Grids 0 and 1 are the fuel grids, each with a row in kFuelUnits; grid 2 has its own table.
bool lighting(int grid) {
    return grid == 2;
}

} // namespace

QString topicCaption(Topic t) {
    switch (t) {
    case Topic::Building:
        return QStringLiteral("Building data");
    case Topic::Lighting:
        return QStringLiteral("Lighting");
    default:
        break;
    }
    // The eight fuel topics run grid by grid, four columns each. ExpenditurePerSqft is 7, so i is
    // 6: grid 1, position 2, which gives "Expenditures (" and the words of DollarsPerSqft.
    // Reordering Topic would break this arithmetic.
    const int i = static_cast<int>(t) - static_cast<int>(Topic::ConsumptionTotal);
    const int grid = i / 4;
    return (grid == 0 ? QStringLiteral("Consumption (") : QStringLiteral("Expenditures (")) +
           unitWords(kFuelUnits[static_cast<size_t>(grid)][static_cast<size_t>(i % 4)]) +
           QLatin1Char(')');
}

QStringList topicCaptions() {
    QStringList out;
    for (int t = 0; t < kTopics; ++t)
        out << topicCaption(static_cast<Topic>(t));
    return out;
}

// The reverse of the split in topicCaption(): grid 1, column 3 gives 1 + 4 + 3 - 1 = 7,
// ExpenditurePerSqft. The row plays no part.
Topic figureTopic(int grid, int, int col) {
    if (grid < 0)
        return Topic::Building;
    if (lighting(grid))
        return Topic::Lighting;
    return static_cast<Topic>(static_cast<int>(Topic::ConsumptionTotal) + 4 * grid + col - 1);
}

Unit figureUnit(int grid, int row, int col) {
    if (grid < 0)
        return kPanel[static_cast<size_t>(row)].unit;
    if (lighting(grid))
        return kLighting[static_cast<size_t>(col - 1)].sheetUnit;
    return kFuelUnits[static_cast<size_t>(grid)][static_cast<size_t>(col - 1)];
}

Fmt figureFormat(int grid, int row, int col) {
    if (grid < 0)
        return kPanel[static_cast<size_t>(row)].format;
    if (lighting(grid))
        return kLighting[static_cast<size_t>(col - 1)].format;
    return Fmt::Two;
}

QString figureCaptionInTopic(int grid, int row, int col) {
    if (grid < 0)
        return QString::fromUtf16(kPanel[static_cast<size_t>(row)].words);
    const QString heading = gridHeading(grid, row, 0);
    if (!lighting(grid))
        return heading;
    const LightingColumn& c = kLighting[static_cast<size_t>(col - 1)];
    return heading + QStringLiteral(", ") + QString::fromUtf16(c.words) + QStringLiteral(" (") +
           QString::fromUtf16(c.unit) + QLatin1Char(')');
}

QString figureCaption(int grid, int row, int col) {
    if (grid < 0)
        return figureCaptionInTopic(grid, row, col);
    const QString within =
        MainState::tab2Caption(grid) + QStringLiteral(": ") + figureCaptionInTopic(grid, row, col);
    // The lighting caption already ends in its unit; adding one here would name it twice.
    if (lighting(grid))
        return within;
    return within + QStringLiteral(" (") + unitWords(figureUnit(grid, row, col)) + QLatin1Char(')');
}

} // namespace kesta
