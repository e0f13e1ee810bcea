#pragma once
// The figures of the results panel and the grids as the windows of analyses name and group them:
// by topic (the panel; consumption in total, per building, per square foot and per worker;
// expenditures likewise; lighting), each figure in words with its unit (core/units.h), and in
// the format the panel or its grid shows it in.

#include "core/numfmt.h"
#include "core/units.h"

#include <QString>
#include <QStringList>

namespace kesta {

enum class Topic {
    Building,
    ConsumptionTotal,
    ConsumptionPerBuilding,
    ConsumptionPerSqft,
    ConsumptionPerWorker,
    ExpenditureTotal,
    ExpenditurePerBuilding,
    ExpenditurePerSqft,
    ExpenditurePerWorker,
    Lighting,
};
inline constexpr int kTopics = 10;

/// "Building data", "Consumption (thousand Btu per sq ft)", ..., "Lighting".
QString topicCaption(Topic t);
/// The captions of every topic, in their order.
QStringList topicCaptions();

// A figure is named by its grid (-1 for the panel, whose row is then the figure's index in
// Reliability::panel: buildings, workers, floorspace, per building and per worker), its grid
// row and its grid column.

/// The topic of a figure.
Topic figureTopic(int grid, int row, int col);
/// The unit of a figure.
Unit figureUnit(int grid, int row, int col);
/// The format the panel or the grid shows a figure in, once the set is displayed: "#,##.0" for
/// the panel's thousand buildings.
Fmt figureFormat(int grid, int row, int col);
/// The figure in words with its unit, whole: "Consumption: Site Electricity (thousand Btu per sq
/// ft)", "Floorspace per building (thousand sq ft)".
QString figureCaption(int grid, int row, int col);
/// The figure in words within its topic, which names the rest: "Site Electricity" among the
/// consumption per square foot.
QString figureCaptionInTopic(int grid, int row, int col);

} // namespace kesta
