#pragma once
// The distribution of a per-building figure for two sets side by side, the set the criteria
// select and the base set: the percentiles with their intervals and the mean
// (survey/percentiles.h), and a weighted histogram of both on one value axis, worked out on
// the column store the tables read; and the text that Copy and Export write of them.
//
//     const std::vector<NamedSet> sets = percentileSets(ctx.st);          // on the window's thread
//     const PercentileFigures f = percentileFigures(*tableSurvey(path), sets, choice, {stop});
//     f.sets[0].summary.points[3].value;   // the median of the first set
//     percentileText(f);                   // what Copy and Export write

#include "core/context.h"
#include "survey/figures.h"
#include "survey/percentiles.h"
#include "tables/tables.h"

#include <QString>
#include <vector>

namespace kesta {

/// A set of the window: its name in words and its criteria.
struct NamedSet {
    QString name;
    Criteria boxes;
};

/// The name of the set the criteria on screen select, as the windows of analyses name it: the
/// set on screen's while the criteria are those it was shown with, else "current criteria (not
/// yet shown)".
QString criteriaSetName(const MainState& st);
/// The sets the window shows: the one the criteria select, then the base set (the one "Set
/// &Base" took, all buildings before) named as the fuel comparison chart names it.
std::vector<NamedSet> percentileSets(const MainState& st);

/// The figures of one set.
struct PercentileSetFigures {
    QString name;
    QString criteria;  // the criteria text (export/text.h)
    bool valid = true; // false: the criteria make no valid clause, and there are no figures
    PercentileSummary summary;
};

/// Both sets' values counted into bins of one width on one axis: per set and bin the share of
/// the set's weight (buildings or floorspace) whose value lies in [low + k width, low + (k + 1)
/// width), the last bin closed. The axis holds every percentile from the 5th to the 95th and
/// every median's interval of the sets, in round numbers; values beyond it are counted apart.
struct PercentileHistogram {
    double low = 0;
    double high = 0;
    double width = 0;
    int bins = 0;                            // 0: no set has values
    std::vector<std::vector<double>> shares; // by set, then bin
    std::vector<double> below;               // by set: the share under `low`
    std::vector<double> above;               // by set: the share over `high`
};

struct PercentileFigures {
    PercentileChoice choice;
    std::vector<PercentileSetFigures> sets;
    PercentileHistogram histogram;
    DesignNote design;

    const PercentileMeasure& measure() const {
        return percentileMeasures()[static_cast<std::size_t>(choice.measure)];
    }
    /// Whether "users of the fuel only" applies, and is chosen.
    bool usersOnly() const { return choice.usersOnly && usersOnlyApplies(choice.measure); }
};

/// The figures of `sets` under `choice`. Throws Error for a measure out of range, Cancelled
/// when options.stop is requested.
PercentileFigures percentileFigures(const TableSurvey& survey, const std::vector<NamedSet>& sets,
                                    const PercentileChoice& choice,
                                    const WorkOptions& options = {});

/// The histogram of samples (each sorted, as percentileSample gives them), on an axis holding
/// the given summaries' percentiles from the 5th to the 95th and their medians' intervals.
PercentileHistogram percentileHistogram(const std::vector<const PercentileSample*>& samples,
                                        const std::vector<const PercentileSummary*>& summaries);

/// The step of a scale near `rough`: 1, 2, 2.5 or 5 times a power of ten, not below it; 1 for
/// a step that is not positive.
double roundStep(double rough);

/// "5th percentile", ..., "Median", ..., "95th percentile".
QString percentileCaption(int level);
/// How the figures of a measure are written: in the type of the grids' per-unit figures.
Fmt percentileFormat(int measure);

/// The definitions of the figures in words, one sentence a line.
QStringList percentileDefinitions(const PercentileFigures& f);

/// What Copy puts on the clipboard and Export writes, as cells: the measure, the weighting and
/// whether only the fuel's users count; each set's name and criteria; a block of the figures (a
/// line per percentile, the mean, the surveyed buildings, those with values and the degrees of
/// freedom, each set with its interval's ends); then the definitions. Numbers keep their full
/// precision in the workbook, in the window's format.
Sheet percentileSheet(const PercentileFigures& f);
/// The text of percentileSheet(): fields separated by tabs, lines broken as the export's are.
QString percentileText(const PercentileFigures& f);

/// The texts of the save dialog of the window's "Export...".
User::SaveRequest percentileSaveRequest();
/// "Export...": asks for a file and writes percentileSheet() to it, as a workbook when the name
/// ends in ".xlsx", else as its tab-separated text. A file that cannot be written is reported and
/// left as it was. Returns the file written, or the empty text.
QString exportPercentiles(Context& ctx, const PercentileFigures& f);

} // namespace kesta
