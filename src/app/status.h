#pragma once
// The main window's status line: what the criteria boxes on screen select, counted on the
// column store after every change of the boxes; whether the panel and grids show another set
// than the boxes describe; and whether the sampling errors of the set shown are still being
// worked out. Small stores are counted on the window's thread at once; large ones off it, a
// newer change superseding an older count.

#include "core/context.h"
#include "core/runner.h"
#include "survey/estimate.h"

#include <QObject>
#include <QString>
#include <optional>

namespace kesta {

class LoadedSurvey;

class StatusLine final : public QObject, public Pending {
    Q_OBJECT
public:
    enum class Level { Normal, Caution, Warning };

    StatusLine(Context& ctx, LoadedSurvey* survey, QObject* parent = nullptr);

    /// Surveyed buildings (the sum of `n`) the clause on screen selects; nullopt while not
    /// known.
    std::optional<double> count() const;
    /// The thousands of buildings the clause selects as the panel writes them ("#,##.0");
    /// empty while not known.
    QString weighted() const;
    /// The whole line, as shown.
    QString text() const;
    /// Warning: no building meets the criteria; caution: fewer than 20 surveyed buildings.
    Level level() const;
    /// The criteria on screen differ from those of the set the panel and grids show.
    bool stale() const { return m_stale; }
    /// The line over the grids: the criteria in words (criteria/describe.h), "criteria unknown"
    /// for a stored set whose criteria could not be read, "(not yet shown)" added while stale;
    /// empty before any set is shown.
    QString described() const;
    /// The sampling errors of the set shown are being worked out.
    bool estimating() const;
    /// A count asked for and not yet shown.
    bool pending() const override { return m_queued || m_runner.pending(); }

    /// A refresh asked for and not yet run runs now.
    void settle() {
        if (m_queued)
            refresh();
    }

    /// Stores of up to `records` records are counted on the window's thread.
    void setInlineRecords(std::size_t records) { m_inlineRecords = records; }
    Runner& runner() { return m_runner; }

signals:
    void changed();

private:
    enum class Kind { None, Counting, Known, Invalid, Unavailable };
    void schedule();
    void refresh();
    void counted(const QString& clause, std::optional<LiveCount> c);
    /// Why the survey has no counts, after "Counts unavailable: ".
    QString whyUnavailable() const;

    Context& m_ctx;
    LoadedSurvey* m_survey;
    Runner m_runner;
    std::size_t m_inlineRecords;
    bool m_queued = false;
    bool m_stale = false;
    Kind m_kind = Kind::None;
    LiveCount m_count;
    QString m_clause;    // the clause of m_kind and m_count
    QString m_requested; // the clause being counted off the window's thread
};

} // namespace kesta
