/*
 * Keeps a live count of what the criteria boxes select and words it for the status line. Changes
 * of the boxes, the set shown or the survey's state queue one refresh, which compares the clause
 * on screen with that of the set shown and decides whether a new count is needed. Counts run at
 * once or on a worker, and both ways end in counted(), which stores the result and emits
 * changed(). The text, level and figures are then derived from that stored state on request.
 */
#include "app/status.h"

#include "core/numfmt.h"
#include "core/smallsets.h"
#include "core/surveyfile.h"
#include "criteria/composer.h"
#include "criteria/describe.h"
#include "criteria/tips.h"
#include "survey/loaded.h"

#include <QStringList>
#include <cmath>

namespace kesta {
namespace {

// Counting on the window's thread costs a few microseconds at the survey's size and about a
// millisecond at 100,000 records; beyond that the count goes to a worker.
constexpr std::size_t kInlineRecords = 100000;

} // namespace

// The survey may be null, in which case no count is made. A change of estimating leaves the count
// alone, so it goes straight to changed() without a refresh.
StatusLine::StatusLine(Context& ctx, LoadedSurvey* survey, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_survey(survey), m_inlineRecords(kInlineRecords) {
    connect(&ctx.st, &MainState::boxChanged, this, [this](int, int) { schedule(); });
    connect(&ctx.st, &MainState::shownChanged, this, &StatusLine::schedule);
    connect(&ctx.st, &MainState::estimatingChanged, this, &StatusLine::changed);
    if (m_survey)
        connect(m_survey, &LoadedSurvey::stateChanged, this, [this] {
            // A count belongs to the store it was made on, so a change of the survey's state drops
            // the clause it was kept for, though no box has changed.
            m_clause.clear();
            schedule();
        });
    schedule();
}

// Merges bursts: ten boxes set in a row before the event loop runs cost one refresh, which sees
// their final values.
void StatusLine::schedule() {
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(this, &StatusLine::refresh, Qt::QueuedConnection);
}

void StatusLine::refresh() {
    // Cleared before the work, so that a change signalled during the refresh can queue another.
    m_queued = false;
    std::shared_ptr<const Composition> composed;
    QString shown;
    silent([&] {
        composed = composition(m_ctx.st.boxes);
        const ShownSet& s = m_ctx.st.shown();
        shown = s.kind == ShownSet::Kind::None ? composition(s.boxes)->clause : s.clause;
    });
    const QString clause = composed ? composed->clause : QString();
    // Compares clauses rather than noting edits, so a box changed and then changed back is no
    // longer stale.
    m_stale = clause != shown;
    // Invalid is a settled answer too: the same clause need not be tried again.
    const bool known = m_kind == Kind::Known || m_kind == Kind::Invalid;
    if (!m_survey || m_survey->state() == LoadedSurvey::State::Empty) {
        m_kind = Kind::None;
    } else if (m_survey->state() == LoadedSurvey::State::Failed) {
        // A count still running must not arrive later and replace Unavailable.
        m_runner.cancel();
        m_kind = Kind::Unavailable;
    } else if (!m_survey->ready()) {
        // No count can start yet; the survey's stateChanged brings the refresh that makes it.
        m_kind = Kind::Counting;
    } else if (m_kind == Kind::Counting && m_runner.pending() && clause == m_requested) {
        // That count is on its way.
    } else if (!(known && clause == m_clause) && composed) {
        const ClauseParts& parts = composed->parts;
        // Captures what store() and bitmaps() return, not `this`, so the worker never touches the
        // status line's members. A clause that select() cannot turn into a record set yields
        // nullopt, which counted() records as Invalid.
        auto count = [store = m_survey->store(),
                      bitmaps = m_survey->bitmaps()](const ClauseParts& p) {
            std::optional<LiveCount> c;
            if (const std::optional<RecordSet> domain = bitmaps->select(p))
                c = liveCount(*store, *domain);
            return c;
        };
        // The limit is inclusive: by default 100,000 records are counted here and 100,001 on the
        // worker. An older worker count is cancelled first, lest it overwrite this one. counted()
        // emits changed() itself, hence the return.
        if (m_survey->store()->records() <= m_inlineRecords) {
            m_runner.cancel();
            counted(clause, count(parts));
            return;
        }
        m_kind = Kind::Counting;
        // Remembered so that a later refresh for the same clause leaves the pending count running
        // instead of starting it over.
        m_requested = clause;
        // A count off the window's thread is of the file as it is now; a changed one is read
        // again first, and counted once it has been.
        if (!m_ctx.file || m_ctx.file->check() != SurveyFile::Change::Main)
            m_runner.request([count, parts](const std::stop_token&) { return count(parts); },
                             [this, clause](std::optional<LiveCount> c) { counted(clause, c); });
    }
    emit changed();
}

// Stores clause, kind and count together, so that the next refresh can tell whether they still
// answer the boxes. Without a result the count is reset to an empty one.
void StatusLine::counted(const QString& clause, std::optional<LiveCount> c) {
    m_clause = clause;
    m_kind = c ? Kind::Known : Kind::Invalid;
    m_count = c.value_or(LiveCount{});
    emit changed();
}

std::optional<double> StatusLine::count() const {
    if (m_kind != Kind::Known)
        return std::nullopt;
    return m_count.surveyed;
}

QString StatusLine::weighted() const {
    if (m_kind != Kind::Known || m_count.records == 0)
        return {};
    // The count is in buildings and shown in thousands: 1,234,500 becomes 1,234.5.
    return format(m_count.weighted / 1000, Fmt::One);
}

namespace {

/// Whether the boxes taken for the set shown are its criteria: false for a stored set whose
/// criteria could not all be read. The one place the line over the grids learns it.
bool shownCriteriaKnown(const MainState& st) {
    return st.shownCriteriaRead();
}

} // namespace

QString StatusLine::described() const {
    const MainState& st = m_ctx.st;
    // The top-left cell names the set on screen; before the first set there is none.
    if (!m_stale && st.grid(0).cell(0, 0).isEmpty())
        return {};
    return describedLine(st.boxes, shownCriteriaKnown(st), m_stale);
}

bool StatusLine::estimating() const {
    return m_ctx.st.estimating();
}

// Zero records is tested first, since it would otherwise also pass as merely few. With the
// threshold of 20, a surveyed count of 19 gives Caution and 20 gives Normal.
StatusLine::Level StatusLine::level() const {
    if (m_kind != Kind::Known)
        return Level::Normal;
    if (m_count.records == 0)
        return Level::Warning;
    return m_count.surveyed < kFewSurveyed ? Level::Caution : Level::Normal;
}

// Needs a survey: text() calls it only for Unavailable, which refresh() sets only when there is
// one. No value means a cause other than memory; zero means memory ran out with no record number
// to tell.
QString StatusLine::whyUnavailable() const {
    const std::optional<std::size_t> records = m_survey->outOfMemory();
    if (!records)
        return QStringLiteral("the survey table could not be read");
    if (*records == 0)
        return QStringLiteral("not enough memory to load the survey table");
    return QStringLiteral("not enough memory to load ") +
           format(static_cast<double>(*records), Fmt::Whole) + QStringLiteral(" records");
}

// Notes follow the main text in brackets, as in "counting... (not yet shown; estimating...)"; with
// no main text they stand alone, without brackets. When no record matches, the line returns early
// and carries no notes.
QString StatusLine::text() const {
    QString line;
    QStringList notes;
    switch (m_kind) {
    case Kind::None:
        break;
    case Kind::Counting:
        line = QStringLiteral("counting...");
        break;
    case Kind::Unavailable:
        line = QStringLiteral("Counts unavailable: ") + whyUnavailable();
        break;
    case Kind::Invalid:
        line = QStringLiteral("These criteria cannot be counted");
        break;
    case Kind::Known:
        if (m_count.records == 0)
            return QStringLiteral("No buildings meet these criteria");
        line = surveyedBuildings(static_cast<int>(std::lround(m_count.surveyed))) +
               QStringLiteral(" - ") + weighted() + QStringLiteral(" thousand buildings");
        if (m_count.surveyed < kFewSurveyed)
            notes << QStringLiteral("fewer than %1: too few for reliable estimates")
                         .arg(kFewSurveyed);
        break;
    }
    if (m_stale)
        notes << QStringLiteral("not yet shown");
    if (estimating())
        notes << QStringLiteral("estimating...");
    if (notes.isEmpty())
        return line;
    const QString joined = notes.join(QStringLiteral("; "));
    return line.isEmpty() ? joined : line + QStringLiteral(" (") + joined + QLatin1Char(')');
}

} // namespace kesta
