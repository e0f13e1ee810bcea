/*
 * Works out the percentile figures of the set the criteria select and of the base set, and lays
 * them out as cells. percentileSets() takes names and criteria from the main state;
 * percentileFigures() then selects each set's records, draws a sample from them, summarises it,
 * and hands the samples and summaries to percentileHistogram(), so that the sets share one axis.
 * percentileSheet() turns the finished figures into rows, and both the copied text and the
 * exported file are made from that sheet. The order of the sets carries meaning throughout: index
 * i is the same set in the samples, the summaries, the histogram's shares and the sheet's groups
 * of columns.
 */
#include "tables/percentilesets.h"

#include "core/fields.h"
#include "core/numfmt.h"
#include "core/saving.h"
#include "criteria/composer.h"
#include "export/exportfile.h"
#include "export/text.h"
#include "graphs/comparison.h"
#include "results/shading.h"

#include <algorithm>
#include <cmath>

namespace kesta {
namespace {

const QString kNotShown = QStringLiteral("current criteria (not yet shown)");
// About this many bins across the axis; the width is rounded to 1, 2, 2.5 or 5 times a power of
// ten.
constexpr double kBinsWanted = 30;

// What a building's figure is made of, in words.
QString varWords(Var v) {
    // These words are put into the sentences of percentileDefinitions(). A variable without a case
    // reads "figure" there, so a measure built on a new variable needs its case here.
    switch (v) {
    case Var::mfbtu5:
        return QStringLiteral("energy of all main fuels");
    case Var::elbtu5:
        return QStringLiteral("electricity");
    case Var::ngbtu5:
        return QStringLiteral("natural gas");
    case Var::fkbtu5:
        return QStringLiteral("fuel oil");
    case Var::stbtu5:
        return QStringLiteral("district steam");
    case Var::sqft5:
        return QStringLiteral("floorspace");
    case Var::nwker5:
        return QStringLiteral("workers");
    default:
        return QStringLiteral("figure");
    }
}

QString weightWords(PercentileWeight w) {
    return w == PercentileWeight::Floorspace ? QStringLiteral("floorspace")
                                             : QStringLiteral("buildings");
}

} // namespace

// The name in the grid's first cell holds only while the criteria still give the same short clause
// as the boxes the grid was shown with. `same` starts as false and is set only once both clauses
// have been made, so without a comparison the set counts as not yet shown.
QString criteriaSetName(const MainState& st) {
    const QString name = st.grid(0).cell(0, 0);
    bool same = false;
    silent([&] { same = makesql(st, u"short") == makesql(st.shownBoxes(), u"short"); });
    return name.isEmpty() || !same ? kNotShown : name;
}

// The criteria's set comes first and the base second; percentileSheet() labels them "Set:" and
// "Base:" by that position alone.
std::vector<NamedSet> percentileSets(const MainState& st) {
    QString base = baseName(st);
    if (base.isEmpty())
        base = QStringLiteral("Base");
    return {{criteriaSetName(st), st.boxes}, {base, st.baseBoxes()}};
}

double roundStep(double rough) {
    if (!(rough > 0) || !std::isfinite(rough))
        return 1;
    // Zero, negative, infinite and NaN input has to be gone by here, since the logarithm gives no
    // usable exponent for it.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // The small relative tolerance keeps a step that is 2 but for rounding error from being raised
    // to 2.5.
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (rough <= m * power * (1 + 1e-9))
            return m * power;
    // Reached from above 5 up to 10 times the power: 7 gives 10.
    return 10 * power;
}

// The ending is fixed, so a level passed here must be one that takes "th", as 5, 10 or 95 do.
QString percentileCaption(int level) {
    if (level == 50)
        return QStringLiteral("Median");
    return QString::number(level) + QStringLiteral("th percentile");
}

Fmt percentileFormat(int) {
    return Fmt::Two;
}

// First finds the axis from the summaries, then counts the samples into it. Both vectors must list
// the same sets in the same order, and the sample pointers must not be null.
PercentileHistogram percentileHistogram(const std::vector<const PercentileSample*>& samples,
                                        const std::vector<const PercentileSummary*>& summaries) {
    PercentileHistogram h;
    const std::size_t sets = samples.size();
    h.shares.assign(sets, {});
    h.below.assign(sets, 0.0);
    h.above.assign(sets, 0.0);
    // Starting the ends the wrong way round lets the test further down tell that no finite value
    // was taken: least is then still above most.
    double least = INFINITY, most = -INFINITY;
    auto take = [&](double v) {
        if (std::isfinite(v)) {
            least = std::min(least, v);
            most = std::max(most, v);
        }
    };
    for (const PercentileSummary* s : summaries) {
        for (const PercentilePoint& p : s->points)
            if (p.level >= 5 && p.level <= 95) {
                take(p.value);
                // Only the median's interval widens the axis. The interval of an outer percentile
                // can reach far out and would squeeze the bulk of the distribution into a few
                // bins.
                if (p.level == 50) {
                    take(p.low);
                    take(p.high);
                }
            }
    }
    // Without a finite percentile the histogram goes back with 0 bins and an empty list of shares
    // for each set.
    if (!(least <= most))
        return h;
    // Intensities are not negative: their axis starts at 0.
    double from = std::min(least, 0.0);
    double to = most;
    // An axis without length would make the step meaningless. If each percentile taken is 0 the
    // axis runs from 0 to 1; if each is -4 it runs from -4 to 0.
    if (!(to > from))
        to = from + (from != 0 ? std::abs(from) : 1.0);
    // For percentiles reaching up to 100 the rough step is 100 / 30 = 3.33, rounded up to 5; low
    // is 0, and 20 bins end at 100.
    h.width = roundStep((to - from) / kBinsWanted);
    h.low = std::floor(from / h.width) * h.width;
    // Taking off 1e-9 before rounding up keeps a quotient such as 20.0000000001 from adding an
    // empty bin at the end.
    h.bins = std::max(1, static_cast<int>(std::ceil((to - h.low) / h.width - 1e-9)));
    h.high = h.low + h.bins * h.width;
    for (std::size_t i = 0; i < sets; ++i) {
        std::vector<double>& share = h.shares[i];
        share.assign(static_cast<std::size_t>(h.bins), 0.0);
        const PercentileSample& s = *samples[i];
        // A set without weight keeps its row of zeros, so that the shares still have one entry per
        // bin, and the division by the total is never reached.
        if (s.empty() || !(s.total > 0))
            continue;
        for (std::size_t k = 0; k < s.size(); ++k) {
            const double v = s.values[k], w = s.weights[k] / s.total;
            if (v < h.low) {
                h.below[i] += w;
            } else if (v > h.high) {
                h.above[i] += w;
            } else {
                // A value equal to the upper end would fall one past the last bin: 100 on the axis
                // of 20 bins of 5 gives 20, which is held to 19.
                const int bin = std::min(h.bins - 1, static_cast<int>((v - h.low) / h.width));
                share[static_cast<std::size_t>(bin)] += w;
            }
        }
    }
    return h;
}

PercentileFigures percentileFigures(const TableSurvey& survey, const std::vector<NamedSet>& sets,
                                    const PercentileChoice& choice, const WorkOptions& options) {
    // Checked first because PercentileFigures::measure() later indexes the list of measures
    // without a check of its own.
    if (choice.measure < 0 || choice.measure >= static_cast<int>(percentileMeasures().size()))
        throw Error(QStringLiteral("There is no such measure of percentiles."));
    const SurveyStore& store = survey.store();
    PercentileFigures out;
    out.choice = choice;
    out.design.approximateDesign = store.approximateDesign();
    std::vector<PercentileSample> samples(sets.size());
    for (std::size_t i = 0; i < sets.size(); ++i) {
        PercentileSetFigures f;
        f.name = sets[i].name;
        f.criteria = criteriaText(sets[i].boxes);
        // Criteria that select nothing valid leave the sample empty and mark the set. It is still
        // summarised, so the set keeps its place and percentileSheet() finds a summary for it.
        if (const std::optional<RecordSet> domain = survey.bitmaps().select(sets[i].boxes))
            samples[i] = percentileSample(store, *domain, choice, options);
        else
            f.valid = false;
        f.summary = summarizePercentiles(store, samples[i], kPercentileLevels, options);
        // One design note serves the sets together, so it carries the largest count among them and
        // not the sum.
        out.design.singleUnitStrata =
            std::max(out.design.singleUnitStrata, f.summary.singleUnitStrata);
        out.sets.push_back(std::move(f));
    }
    // The pointers are taken only now that out.sets has stopped growing: a push_back can move its
    // elements and would leave earlier pointers dangling.
    std::vector<const PercentileSample*> s;
    std::vector<const PercentileSummary*> sums;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        s.push_back(&samples[i]);
        sums.push_back(&out.sets[i].summary);
    }
    out.histogram = percentileHistogram(s, sums);
    return out;
}

QStringList percentileDefinitions(const PercentileFigures& f) {
    const PercentileMeasure& m = f.measure();
    const QString weight = weightWords(f.choice.weight);
    QStringList out;
    QString num = varWords(m.num);
    // A measure with this scale gets wording of its own in place of its numerator's, since the
    // factor is part of the value and has to show in the definition.
    if (m.scale == 3.02)
        num = QStringLiteral("electricity at the site times 3.02 (primary electricity)");
    if (m.den == Var::adjwt5)
        out << QStringLiteral("Each building's value is its own %1, in %2.").arg(num, m.unit);
    else
        out << QStringLiteral("Each building's value is its own %1 divided by its own %2, in %3.")
                   .arg(num, varWords(m.den), m.unit);
    out << QStringLiteral("Buildings whose value is not defined (no floorspace, no workers, a "
                          "weight of 0) are left out.");
    if (m.fuel) {
        const QString fuel = varWords(*m.fuel);
        out << (f.usersOnly()
                    ? QStringLiteral("Users of the fuel only: buildings that use no %1 are left "
                                     "out.")
                          .arg(fuel)
                    : QStringLiteral("Buildings that use no %1 count with the value 0.").arg(fuel));
    }
    if (f.choice.weight == PercentileWeight::Floorspace)
        out << QStringLiteral("Weighted by floorspace: each surveyed building counts with its "
                              "weight times its floorspace, so that the percentiles divide the "
                              "floorspace rather than the buildings.");
    else
        out << QStringLiteral("Weighted by buildings: each surveyed building counts with its "
                              "weight, the number of buildings it stands for.");
    // The sentence holds a bare percent sign after P as well; arg() leaves it alone because no
    // digit follows it.
    out << QStringLiteral("The Pth percentile is the smallest value at which the weighted share "
                          "of %1 at or below it reaches P%; the median is the 50th.")
               .arg(weight);
    out << QStringLiteral("Its 95% interval (Woodruff's) runs from the percentile at the share F "
                          "- t s to that at the share F + t s (kept within 0 and 1), where F is "
                          "the estimated share at or below the percentile, s the standard error "
                          "of that share over the survey's strata and sample units, and t "
                          "Student's t for 95% with the set's degrees of freedom.");
    out << QStringLiteral("The mean is the weighted mean of the buildings' values; its 95% "
                          "interval is taken on the log scale.");
    out << QStringLiteral("Surveyed buildings: those of the set in the sample; with values: those "
                          "whose values enter. Degrees of freedom: the sample units holding "
                          "buildings with values, less their strata; without any there is no "
                          "interval.");
    if (const QString note = designNote(f.design); !note.isEmpty())
        out << note + QLatin1Char('.');
    return out;
}

// Each row of the block of figures has a label and then three cells per set, the figure and its
// interval's ends, so two sets make 7 columns. A row added to the block has to keep to that.
Sheet percentileSheet(const PercentileFigures& f) {
    const PercentileMeasure& m = f.measure();
    const Fmt fmt = percentileFormat(f.choice.measure);
    Sheet out;
    out.name = QStringLiteral("Percentiles");
    out.addRow({headingCell(QStringLiteral("Percentiles: ") + m.caption)});
    out.addRow(
        {headingCell(QStringLiteral("Weighted by:")), textCell(weightWords(f.choice.weight))});
    out.addRow({headingCell(QStringLiteral("Users of the fuel only:")),
                textCell(!usersOnlyApplies(f.choice.measure) ? QStringLiteral("does not apply")
                         : f.usersOnly()                     ? QStringLiteral("yes")
                                                             : QStringLiteral("no"))});
    out.addRow();
    for (std::size_t i = 0; i < f.sets.size(); ++i) {
        const PercentileSetFigures& s = f.sets[i];
        out.addRow({headingCell(i == 0 ? QStringLiteral("Set:") : QStringLiteral("Base:")),
                    textCell(s.name)});
        // The notice goes before the criteria, which are written in either case, so that the
        // reader sees what was refused.
        if (!s.valid)
            out.addRow({textCell(QStringLiteral("The criteria make no valid selection."))});
        out.addText(s.criteria, kNL);
    }

    out.addRow({headingCell(QStringLiteral("Figures (") + m.unit + QStringLiteral("):"))});
    SheetRow heading{SheetCell{}};
    for (const PercentileSetFigures& s : f.sets)
        for (const QString& h : {s.name, QStringLiteral("95% low"), QStringLiteral("95% high")}) {
            heading.push_back(headingCell(h));
            heading.back().wrap = true;
        }
    out.addRow(std::move(heading));
    for (std::size_t p = 0; p < kPercentileLevels.size(); ++p) {
        SheetRow line{textCell(percentileCaption(kPercentileLevels[p]))};
        for (const PercentileSetFigures& s : f.sets) {
            // Relies on the summary holding its points in the order of kPercentileLevels, which is
            // the list percentileFigures() asked for.
            const PercentilePoint& pt = s.summary.points[p];
            for (double v : {pt.value, pt.low, pt.high})
                line.push_back(figureCell(v, fmt));
        }
        out.addRow(std::move(line));
    }
    SheetRow mean{textCell(QStringLiteral("Mean"))},
        n{textCell(QStringLiteral("Surveyed buildings"))},
        reporting{textCell(QStringLiteral("Buildings with values"))},
        df{textCell(QStringLiteral("Degrees of freedom"))};
    for (const PercentileSetFigures& s : f.sets) {
        const PercentileSummary& x = s.summary;
        for (double v : {x.mean, x.meanLow, x.meanHigh})
            mean.push_back(figureCell(v, fmt));
        n.push_back(countCell(static_cast<qint64>(x.records)));
        reporting.push_back(countCell(static_cast<qint64>(x.reporting)));
        df.push_back(countCell(x.df));
        // Counts have no interval; two empty cells after each keep the next set's count under that
        // set's own heading.
        for (SheetRow* line : {&n, &reporting, &df})
            line->insert(line->end(), 2, SheetCell{});
    }
    // The rows are moved out here and hold nothing of use afterwards.
    for (SheetRow* line : {&mean, &n, &reporting, &df})
        out.addRow(std::move(*line));
    out.addRow();
    out.addRow({headingCell(QStringLiteral("Definitions:"))});
    for (const QString& line : percentileDefinitions(f))
        out.addRow({textCell(line)});
    return out;
}

QString percentileText(const PercentileFigures& f) {
    return sheetText(percentileSheet(f), kNL);
}

User::SaveRequest percentileSaveRequest() {
    return tableFileRequest(QStringLiteral("Export Percentiles"), QStringLiteral("KESTAPCT.xlsx"));
}

QString exportPercentiles(Context& ctx, const PercentileFigures& f) {
    return exportSheet(ctx, QStringLiteral("percentiles"), percentileSaveRequest(),
                       percentileSheet(f), kNL);
}

} // namespace kesta
