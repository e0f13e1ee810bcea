#pragma once
// The column store and the box bitmaps of the program's database, loaded once per database off
// the window's thread, and what the windows learn from them (core/facts.h): the surveyed
// buildings of every criteria box, and the sampling errors of any set's criteria, estimated in
// the background and kept by the clause they select.
//
// Everything here lives on the window's thread; only the loading and the estimates run on
// workers, on the immutable store and bitmaps.

#include "core/answers.h"
#include "core/facts.h"
#include "core/runner.h"
#include "survey/bitmaps.h"
#include "survey/store.h"

#include <QString>
#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace kesta {

/// The column store and the box bitmaps of one database file.
struct SurveyData {
    std::shared_ptr<const SurveyStore> store;
    std::shared_ptr<const BoxBitmaps> bitmaps;
};

/// The store and bitmaps of the database file at `path`, read once per file (and per
/// Database::surveyEpoch(), which a change of the file moves on) and shared by everyone who
/// asks (the window's loaded survey, the two-way tables): the first caller reads them, a caller
/// meanwhile waits for that read. Throws Error as SurveyStore::load and BoxBitmaps::build do,
/// and Cancelled when options.stop is requested during the read; a failed or cancelled read is
/// made again by the next caller. A file that a writer keeps locked is tried again for up to
/// half a minute before DatabaseLocked is thrown.
SurveyData sharedSurvey(const QString& path, const WorkOptions& options = {});

/// The sampling errors of the set the parts select, worked out on the store: the one estimate
/// of the shown set's figures and of the sets the windows ask about. Null for a clause that
/// SQL would refuse. Throws Cancelled when `stop` is requested.
std::shared_ptr<const Reliability> storeReliability(const SurveyStore& store,
                                                    const BoxBitmaps& bitmaps,
                                                    const ClauseParts& parts,
                                                    const std::stop_token& stop = {});

class SurveyFile;

class LoadedSurvey final : public SurveyFacts, public SurveyAnswers {
    Q_OBJECT
public:
    enum class State { Empty, Loading, Ready, Failed };

    explicit LoadedSurvey(QObject* parent = nullptr);
    ~LoadedSurvey() override;

    /// Starts reading the store and the bitmaps of the database file at `path` in the
    /// background; nothing when that file is loaded or loading already, and has not changed
    /// since (Database::surveyEpoch()).
    void load(const QString& path);
    /// Drops the store and everything worked out on it, and reads the file again.
    void reload();
    /// The owner of the file the store is read from, checked before each estimate (not
    /// owned; none by default).
    void setFile(SurveyFile* file) { m_file = file; }

    /// Says that load() will follow shortly (the window loads once it is on screen): until it
    /// has, awaited() is true, so that work wanting the store waits for it rather than read the
    /// database another way.
    void expect() { m_expected = true; }

    State state() const { return m_state; }
    bool ready() const { return m_state == State::Ready; }
    bool loading() const { return m_state == State::Loading; }
    /// Loading, or expected to load before long.
    bool awaited() const { return loading() || (m_state == State::Empty && m_expected); }
    /// Why the load failed (the engine layer's words); empty unless it did.
    QString failure() const { return m_failure; }
    /// Set when the load failed for want of memory: the records of the table it read (0 when
    /// memory ran short before they were counted).
    std::optional<std::size_t> outOfMemory() const { return m_outOfMemory; }
    /// Null until ready.
    std::shared_ptr<const SurveyStore> store() const { return m_store; }
    std::shared_ptr<const BoxBitmaps> bitmaps() const { return m_bitmaps; }

    std::optional<int> boxCount(G group, int index) const override;
    /// Null while unknown; the first question about a clause starts its estimate (after the
    /// load), and changed() tells when it has landed. Criteria whose clause is no valid SQL
    /// have no figures.
    std::shared_ptr<const Reliability> reliability(const Criteria& boxes) const override;

    /// The sampling errors already worked out for a clause (the composer's short form), by
    /// this object or handed to it; null when none are.
    std::shared_ptr<const Reliability> known(const QString& shortClause) const;
    /// Keeps figures another estimator worked out on this store.
    void remember(const QString& shortClause, std::shared_ptr<const Reliability> r);

    /// The statements the store answers once ready, with the results of recent ones kept.
    Answering answering(const SurveyQuestion& q) const override;
    /// Answers of a set of at most this many records are worked out on the window's thread.
    void setAtOnceRecords(std::size_t records) { m_atOnce = records; }

    Runner& loader() { return m_loader; }
    Runner& estimates() const { return m_estimates; }

signals:
    /// The load ended: ready() or failed.
    void stateChanged();

private:
    struct Wanted {
        QString clause;
        ClauseParts parts;
    };
    void startNext() const;
    void failed(const QString& why);

    struct Kept;
    SurveyFile* m_file = nullptr;
    std::uint64_t m_epoch = 0; // Database::surveyEpoch() when the load began
    State m_state = State::Empty;
    bool m_expected = false;
    std::size_t m_atOnce;
    std::shared_ptr<Kept> m_kept; // results of statements on this store
    QString m_path, m_identity, m_failure;
    std::optional<std::size_t> m_outOfMemory;
    std::shared_ptr<const SurveyStore> m_store;
    std::shared_ptr<const BoxBitmaps> m_bitmaps;
    Runner m_loader;
    mutable Runner m_estimates;
    mutable std::map<QString, std::shared_ptr<const Reliability>> m_known;
    mutable std::deque<Wanted> m_wanted;
};

} // namespace kesta
