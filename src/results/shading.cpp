/*
 * Decides when the reliability of the shown set is estimated anew, has it computed, and turns
 * finished figures into texts, rows and a sheet. A change of the set marks Shading dirty; once the
 * event loop is reached and the hourglass is gone, recompute() takes a remembered result, or
 * start() parks the request until the survey is there or gives it to the runner. The outcome, a
 * result or null, goes to the state's setReliability(), from where the views learn of it. The free
 * functions further down work on a finished Reliability alone and share their helpers, so tips,
 * table and export follow the same rules for missing values.
 */
#include "results/shading.h"

#include "core/fields.h"
#include "core/saving.h"
#include "core/surveyfile.h"
#include "core/surveyschema.h"
#include "criteria/composer.h"
#include "results/topics.h"
#include "survey/estimate.h"
#include "survey/loaded.h"

#include <QLocale>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <stop_token>

namespace kesta {
namespace {

// The panel's figures in the order of Reliability::panel, named for the table.
const char* const kPanelNames[5] = {"Buildings ('000)", "Workers ('000)", "Floorspace (MSqFt)",
                                    "Floorspace per building ('000 SqFt)",
                                    "Floorspace per worker (SqFt)"};

QString capitalised(QString s) {
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

// Decimals that give `digits` significant digits, within 0 and `most`.
int decimalsFor(double v, int digits, int most) {
    // Zero and values that are not finite have no usable logarithm.
    if (v == 0 || !std::isfinite(v))
        return 0;
    const int magnitude = static_cast<int>(std::floor(std::log10(std::abs(v))));
    // For four digits, 0.0123 has magnitude -2 and gets 4 - 1 + 2 = 5 decimals (0.01230), while
    // 12345 has magnitude 4 and would get -1, which is raised to 0.
    return std::clamp(digits - 1 - magnitude, 0, most);
}

// Number text for the sheet: six significant digits, at most eight decimals and no thousands
// separators, so 1234.5 becomes "1234.50".
QString plain(double v) {
    if (std::isnan(v))
        return QStringLiteral("n/a");
    return QString::number(v, 'f', decimalsFor(v, 6, 8));
}

} // namespace

Shading::Shading(Context& ctx, QObject* parent) : QObject(parent), m_ctx(ctx) {
    connect(&ctx.st, &MainState::shownChanged, this, &Shading::touch);
    // A routine that showed the set under the hourglass has finished when it goes.
    connect(&ctx.st, &MainState::flagsChanged, this, [this] {
        // The signal covers other flags as well; schedule() itself tests whether the hourglass has
        // gone.
        if (m_dirty)
            schedule();
    });
    connect(&m_runner, &Runner::settled, this, &Shading::syncEstimating);
}

Shading::~Shading() = default;

void Shading::setSurvey(LoadedSurvey* survey) {
    // The former survey must no longer start requests here once another one, or none, has taken
    // its place.
    if (m_survey)
        disconnect(m_survey, nullptr, this, nullptr);
    m_survey = survey;
    if (!m_survey)
        return;
    connect(m_survey, &LoadedSurvey::stateChanged, this, [this] {
        if (m_waiting) {
            // Copied and cleared before start(), which may park the request again if the survey is
            // still awaited; clearing afterwards would lose it.
            const Request r = *m_waiting;
            m_waiting.reset();
            start(r);
        }
    });
}

// True from the change of the set until its outcome has landed: not yet taken up, running, or
// parked for the survey.
bool Shading::pending() const {
    return m_dirty || m_runner.pending() || m_waiting.has_value();
}

void Shading::touch() {
    m_dirty = true;
    syncEstimating();
    schedule();
}

void Shading::schedule() {
    // Several changes before the timer fires lead to one computation. Under the hourglass nothing
    // is queued; the flagsChanged slot comes back here when it goes.
    if (m_queued || m_ctx.st.hourglass())
        return;
    m_queued = true;
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        // Tested again because flush() may have done the work, or the hourglass may have come up,
        // since the timer was set.
        if (m_dirty && !m_ctx.st.hourglass())
            recompute();
    });
}

// Takes up a change at once, without waiting for the timer or the hourglass. The estimate itself
// may still be running on return; a timer already queued finds nothing dirty and does nothing.
void Shading::flush() {
    if (m_dirty)
        recompute();
}

void Shading::recompute() {
    m_dirty = false;
    ++m_runs;
    // A request parked for the set shown before must not start once the survey arrives.
    m_waiting.reset();
    const ShownSet& shown = m_ctx.st.shown();
    if (shown.kind == ShownSet::Kind::None) {
        m_runner.cancel();
        m_ctx.st.setReliability(nullptr);
        syncEstimating();
        return;
    }
    Request r;
    silent([&] {
        // The clause is the key under which a result is remembered, and the parts are what the
        // estimate is computed from.
        r.clause = shown.clause;
        r.parts = composition(shown.boxes)->parts;
    });
    if (m_survey)
        if (std::shared_ptr<const Reliability> known = m_survey->known(r.clause)) {
            // The run for an earlier set is given up before the known result goes to the state.
            m_runner.cancel();
            m_ctx.st.setReliability(std::move(known));
            syncEstimating();
            return;
        }
    // The figures of the set shown before are not this set's.
    if (m_ctx.st.reliability())
        m_ctx.st.setReliability(nullptr);
    start(r);
}

void Shading::start(const Request& r) {
    if (m_ctx.file)
        m_ctx.file->check();
    if (m_survey && m_survey->awaited()) {
        m_runner.cancel();
        // Parked until the survey's next stateChanged, whose slot passes it to start() again.
        m_waiting = r;
        syncEstimating();
        return;
    }
    // Without the store there are no figures: the windows say why (the state's
    // reliabilityUnavailable()).
    if (!m_survey || !m_survey->ready()) {
        m_runner.cancel();
        // The empty clause keeps this outcome from being remembered, so the set is tried again
        // when it is next shown.
        landed({}, nullptr);
        return;
    }
    // The computing function captures what it needs by value and not `this`, so it does not touch
    // members that may change during the run. Only the two callbacks after it use the object. A
    // failure lands as null under an empty clause and is therefore not remembered.
    m_runner.request(
        [store = m_survey->store(), bitmaps = m_survey->bitmaps(),
         parts = r.parts](const std::stop_token& stop) {
            return storeReliability(*store, *bitmaps, parts, stop);
        },
        [this, clause = r.clause](std::shared_ptr<const Reliability> out) {
            landed(clause, std::move(out));
        },
        [this](const QString&) { landed({}, nullptr); });
    syncEstimating();
}

void Shading::landed(const QString& clause, std::shared_ptr<const Reliability> r) {
    if (m_survey && !clause.isEmpty())
        m_survey->remember(clause, r);
    m_ctx.st.setReliability(std::move(r));
    syncEstimating();
}

// Has to follow every step that can change pending(), or the windows would go on saying
// "estimating..." or stop too early.
void Shading::syncEstimating() {
    m_ctx.st.setEstimating(pending());
}

const Figure* cellFigure(const Reliability& r, int grid, int row, int col) {
    // Row 0 and column 0 are headings, so cell (1, 1) of a grid is entry [0][0] of its figures.
    if (grid < 0 || grid > 2 || row < 1 || col < 1)
        return nullptr;
    const auto& g = r.grids[grid];
    // The length is checked for the row in question, so rows may differ in length.
    if (static_cast<size_t>(row) > g.size() || static_cast<size_t>(col) > g[row - 1].size())
        return nullptr;
    const Figure& f = g[row - 1][col - 1];
    // An entry with an empty id marks a cell without a figure. The pointer leads into `r` and is
    // valid only as long as `r` is.
    return f.id.isEmpty() ? nullptr : &f;
}

const Figure* panelFigure(const Reliability& r, PanelBox b) {
    const QLatin1String name(panelBoxName(b));
    // Looked up by id and not by position, so the order of the panel's figures does not matter
    // here.
    for (const Figure& f : r.panel)
        if (f.id == name)
            return &f;
    return nullptr;
}

int cellFlag(const Reliability& r, int grid, int row, int col) {
    const Figure* f = cellFigure(r, grid, row, col);
    // A cell without a figure gives 0, the same as a figure without a flag.
    return f ? f->flag : 0;
}

namespace {
const QLocale& english() {
    // A fixed locale, so that separators do not follow the settings of the machine.
    static const QLocale l(QLocale::English, QLocale::UnitedStates);
    return l;
}
} // namespace

QString readableNumber(double v) {
    if (std::isnan(v))
        return QStringLiteral("n/a");
    // Four significant digits, at most six decimals, with thousands separators: 1234567 gives
    // "1,234,567", 12.3 gives "12.30" and 0.5 gives "0.5000".
    return english().toString(v, 'f', decimalsFor(v, 4, 6));
}

QString readablePercent(double v) {
    if (std::isnan(v))
        return QStringLiteral("n/a");
    return QString::number(v, 'f', 1) + QLatin1Char('%');
}

QString noIntervalReason(int df) {
    // An empty answer means that the degrees of freedom are not what stands in the way; callers
    // then give another reason or none.
    return df < 1 ? QStringLiteral("the set lies in one sampling unit") : QString();
}

QString intervalText(const Figure& f) {
    if (!std::isnan(f.low) && !std::isnan(f.high))
        return readableNumber(f.low) + QStringLiteral(" to ") + readableNumber(f.high);
    const QString reason = noIntervalReason(f.df);
    return reason.isEmpty() ? QStringLiteral("-")
                            : QStringLiteral("- (") + reason + QLatin1Char(')');
}

QString flagText(const Figure& f) {
    if (f.flag == 1)
        return QStringLiteral("RSE 25-50%");
    if (f.flag != 2)
        return {};
    const QString reason = noIntervalReason(f.df);
    // Flag 2 can stand for a large error or for missing degrees of freedom. An RSE of 60 is always
    // named as such; an RSE of 30 with df 0 gives the reason instead. A NaN RSE fails the
    // comparison, so there too the reason decides.
    return f.rse > 50 || reason.isEmpty() ? QStringLiteral("RSE over 50%: use with caution")
                                          : QStringLiteral("Use with caution: ") + reason;
}

QString figureTip(const Figure& f, bool withReporting) {
    QString tip = capitalised(f.label) + QLatin1Char('\n');
    tip += QStringLiteral("Estimate: ") + readableNumber(f.estimate) + QLatin1Char('\n');
    tip += QStringLiteral("Standard error: ") + readableNumber(f.se) + QStringLiteral(" (RSE ") +
           readablePercent(f.rse) + QStringLiteral(")\n");
    tip += QStringLiteral("95% interval: ") + intervalText(f);
    // The degrees of freedom are named only beside a real interval; without one, intervalText()
    // has already given the reason where it knows it.
    if (!std::isnan(f.low) && !std::isnan(f.high))
        tip += QStringLiteral(" (t with ") + english().toString(f.df) +
               (f.df == 1 ? QStringLiteral(" degree of freedom)")
                          : QStringLiteral(" degrees of freedom)"));
    tip += QLatin1Char('\n');
    tip += QStringLiteral("Surveyed buildings: ") + english().toString(f.n);
    if (withReporting)
        tip +=
            QStringLiteral(" (") + english().toString(f.reporting) + QStringLiteral(" reporting)");
    tip += QLatin1Char('\n');
    tip += QStringLiteral("Design effect against a simple random sample of all records: ") +
           (std::isnan(f.deff) ? QStringLiteral("n/a") : QString::number(f.deff, 'f', 2));
    if (const QString flag = flagText(f); !flag.isEmpty())
        tip += QLatin1Char('\n') + flag;
    return tip;
}

QString designNote(const DesignNote& d) {
    QString note;
    if (d.approximateDesign)
        note = QStringLiteral("Approximate errors: no strata or sample units in the database");
    if (d.singleUnitStrata > 0) {
        // Both remarks can apply, and then read "Approximate errors: ...; 1 stratum with one
        // sample unit left out".
        if (!note.isEmpty())
            note += QStringLiteral("; ");
        note += QString::number(d.singleUnitStrata) +
                (d.singleUnitStrata == 1 ? QStringLiteral(" stratum") : QStringLiteral(" strata")) +
                QStringLiteral(" with one sample unit left out");
    }
    return note;
}

QString panelFigureName(int i) {
    return i >= 0 && i < 5 ? QLatin1String(kPanelNames[i]) : QString();
}

std::vector<ReliabilityRow> reliabilityRows(const Reliability& r) {
    std::vector<ReliabilityRow> rows;
    for (size_t i = 0; i < r.panel.size(); ++i) {
        const int p = static_cast<int>(i);
        // Grid number -1 stands for the panel. Figures after the first five have no caption or
        // format of their own and use their label and Fmt::Two.
        rows.push_back({i < 5 ? figureCaption(-1, p, 0) : capitalised(r.panel[i].label),
                        r.panel[i], i < 5 ? figureFormat(-1, p, 0) : Fmt::Two});
    }
    // After the panel come the grids in order, each row by row. Cells without a figure are
    // skipped, so a row's place in the list does not tell its cell.
    for (int g = 0; g < 3; ++g)
        for (size_t row = 0; row < r.grids[g].size(); ++row)
            for (size_t col = 0; col < r.grids[g][row].size(); ++col) {
                const Figure& f = r.grids[g][row][col];
                if (f.id.isEmpty())
                    continue;
                const int gr = static_cast<int>(row) + 1, gc = static_cast<int>(col) + 1;
                rows.push_back({figureCaption(g, gr, gc), f, figureFormat(g, gr, gc)});
            }
    return rows;
}

const QString kDeffHeading =
    QStringLiteral("Design Effect (against a simple random sample of all records)");

QStringList reliabilityHeadings() {
    // The order is shared with reliabilityCells() and reliabilitySheet(), and the reliability
    // window relies on it for the interval columns 4 and 5 and for its wrapped last four headings.
    return {QStringLiteral("Figure"),
            QStringLiteral("Estimate"),
            QStringLiteral("SE"),
            QStringLiteral("RSE (%)"),
            QStringLiteral("95% Low"),
            QStringLiteral("95% High"),
            QStringLiteral("Degrees of Freedom"),
            QStringLiteral("Surveyed Buildings"),
            QStringLiteral("Reporting"),
            kDeffHeading};
}

QStringList reliabilityCells(const ReliabilityRow& row) {
    const Figure& f = row.figure;
    // The error of a figure shown in whole numbers gets one decimal, since a small one would
    // otherwise be rounded away.
    const Fmt se = row.format == Fmt::Whole ? Fmt::One : row.format;
    const auto number = [](double v, Fmt fmt) {
        if (std::isnan(v))
            return QStringLiteral("n/a");
        const QString t = format(v, fmt);
        // Where format() yields an empty text, the table shows "0", so that a blank is not
        // mistaken for a missing value.
        return t.isEmpty() ? QStringLiteral("0") : t;
    };
    const auto end = [&](double v) {
        // If either end is missing, both show "-".
        return std::isnan(f.low) || std::isnan(f.high) ? QStringLiteral("-")
                                                       : number(v, row.format);
    };
    return {row.name,
            number(f.estimate, row.format),
            number(f.se, se),
            std::isnan(f.rse) ? QStringLiteral("n/a") : QString::number(f.rse, 'f', 1),
            end(f.low),
            end(f.high),
            countText(f.df),
            countText(f.n),
            countText(f.reporting),
            std::isnan(f.deff) ? QStringLiteral("n/a") : QString::number(f.deff, 'f', 2)};
}

Sheet reliabilitySheet(const Reliability& r) {
    Sheet sheet;
    sheet.name = QStringLiteral("Reliability");
    SheetRow heading;
    for (const QString& h : reliabilityHeadings()) {
        heading.push_back(headingCell(h));
        // The size is read after the heading was added, so all but the first heading wrap.
        heading.back().wrap = heading.size() > 1;
    }
    sheet.addRow(std::move(heading));
    for (const ReliabilityRow& row : reliabilityRows(r)) {
        const Figure& f = row.figure;
        const QString fmt = sheetFormat(row.format);
        const QString seFmt = sheetFormat(row.format == Fmt::Whole ? Fmt::One : row.format);
        const auto end = [&](double v) {
            return std::isnan(f.low) || std::isnan(f.high) ? textCell(QStringLiteral("-"))
                                                           : numberCell(plain(v), v, fmt);
        };
        // Same order as the headings. A number cell gets a text and the unrounded value along with
        // its format, so the rounding in the format does not cost precision.
        SheetRow cells = {
            textCell(row.name),
            numberCell(plain(f.estimate), f.estimate, fmt),
            numberCell(plain(f.se), f.se, seFmt),
            numberCell(std::isnan(f.rse) ? QStringLiteral("n/a") : QString::number(f.rse, 'f', 2),
                       f.rse, sheetFormat(Fmt::One)),
            end(f.low),
            end(f.high),
            countCell(f.df),
            countCell(f.n),
            countCell(f.reporting),
            numberCell(std::isnan(f.deff) ? QStringLiteral("n/a") : QString::number(f.deff, 'f', 3),
                       f.deff, QStringLiteral("0.00"))};
        if (f.flag > 0)
            for (SheetCell& c : cells)
                c.fill = kShadingRgb[static_cast<size_t>(f.flag - 1)];
        sheet.addRow(std::move(cells));
    }
    return sheet;
}

QString reliabilityText(const Reliability& r, const QString& lineBreak) {
    // Goes through the sheet, so a change to its columns or texts reaches the copied text as well.
    return sheetText(reliabilitySheet(r), lineBreak);
}

User::SaveRequest reliabilitySaveRequest() {
    return tableFileRequest(QStringLiteral("Export Reliability"), QStringLiteral("KESTAREL.xlsx"));
}

} // namespace kesta
