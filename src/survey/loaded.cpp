/*
 * Reads a database into memory on a worker and answers the windows' questions from what it read.
 * load() drops everything tied to the previous read and hands the work to m_loader; when the data
 * lands, the state turns Ready and startNext() takes up the clauses queued meanwhile, one estimate
 * at a time. reliability() itself computes nothing: it looks in m_known or queues the clause, and
 * changed() tells when to ask again. Work under way holds shared pointers to the store, so a new
 * load can drop the members without pulling the data from under it.
 */
#include "survey/loaded.h"

#include "core/database.h"
#include "core/surveyfile.h"
#include "criteria/composer.h"
#include "survey/answers.h"
#include "survey/estimate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace kesta {
namespace {

// Figures kept for clauses asked about; far more than the sets a person compares.
constexpr size_t kKnownClauses = 512;
// Statements' results kept: a set's aggregate and its charts, for the sets shown lately.
constexpr size_t kKeptResults = 64;
// Sets of up to this many records are answered on the window's thread (a millisecond or so).
constexpr std::size_t kAtOnceRecords = 200000;

// A commit locks readers out while the disk syncs, which on a busy disk takes longer than a
// connection waits: the read is tried again, with growing pauses, for this long in all.
constexpr auto kLockedFor = std::chrono::seconds(30);
constexpr auto kFirstPause = std::chrono::milliseconds(50);
constexpr auto kLongestPause = std::chrono::seconds(1);

// Store and bitmaps are made in one attempt: a lock met while the bitmaps are built discards the
// store too, so the returned pair comes from one try.
SurveyData readSurvey(const QString& path, const WorkOptions& options) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point giveUp = Clock::now() + kLockedFor;
    Clock::duration pause = kFirstPause;
    for (;;) {
        try {
            auto store = SurveyStore::load(path, options);
            auto bitmaps = BoxBitmaps::build(*store, options);
            return {std::move(store), std::move(bitmaps)};
        } catch (const DatabaseLocked&) {
            // Gives up when the next pause would end past the deadline, instead of waiting for
            // nothing: 29.5 seconds in, with a pause of 1 second due, the lock is reported at
            // once.
            if (Clock::now() + pause > giveUp)
                throw;
        }
        // Sleeps in short steps so that a stop request ends the wait within about 10 ms, not after
        // a whole pause.
        for (const Clock::time_point until = Clock::now() + pause; Clock::now() < until;) {
            checkStop(options);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The pauses run 50, 100, 200, 400, 800 and then 1000 ms.
        pause = std::min<Clock::duration>(pause * 2, kLongestPause);
    }
}

} // namespace

SurveyData sharedSurvey(const QString& path, const WorkOptions& options) {
    static std::mutex mutex;
    // By path: the file's identity and the epoch it was read in, and what was read.
    static std::map<QString, std::pair<QString, SurveyData>> read;
    const QString key =
        fileIdentity(path) + QLatin1Char(':') + QString::number(Database::surveyEpoch());
    // Held through the whole read, which is what makes a second caller wait and then find the
    // result. Callers for other paths wait as well.
    const std::lock_guard lock(mutex);
    auto& [readKey, d] = read[path];
    if (readKey != key || !d.store) {
        // The old data is let go before the new is read, so the map does not hold both. If the
        // read throws, the store stays null and the next caller reads again; the key is set after
        // success for the same reason.
        d = {};
        d = readSurvey(path, options);
        readKey = key;
    }
    return d;
}

std::shared_ptr<const Reliability> storeReliability(const SurveyStore& store,
                                                    const BoxBitmaps& bitmaps,
                                                    const ClauseParts& parts,
                                                    const std::stop_token& stop) {
    const std::optional<RecordSet> domain = bitmaps.select(parts);
    if (!domain)
        return nullptr;
    WorkOptions options;
    options.stop = stop;
    return std::make_shared<const Reliability>(estimateReliability(store, *domain, options));
}

/// Results of statements answered on one store, shared with the work that answers them.
struct LoadedSurvey::Kept {
    std::mutex mutex;
    std::deque<std::pair<QString, Snapshot>> results; // the most recent first

    // Answers come from the window's thread while a worker may be in keep(), hence the lock and
    // the copy returned. A hit does not move the entry forward: the order is that of keeping.
    std::optional<Snapshot> find(const QString& statement) {
        const std::lock_guard lock(mutex);
        for (const auto& [s, r] : results)
            if (s == statement)
                return r;
        return std::nullopt;
    }
    void keep(const QString& statement, const Snapshot& r) {
        const std::lock_guard lock(mutex);
        results.emplace_front(statement, r);
        if (results.size() > kKeptResults)
            results.pop_back();
    }
};

LoadedSurvey::LoadedSurvey(QObject* parent)
    : SurveyFacts(parent), m_atOnce(kAtOnceRecords), m_kept(std::make_shared<Kept>()) {}

LoadedSurvey::~LoadedSurvey() = default;

void LoadedSurvey::reload() {
    if (m_path.isEmpty())
        return;
    // Without an identity to match, load() cannot take the file for one already loaded and return
    // early.
    m_identity.clear();
    load(m_path);
}

SurveyAnswers::Answering LoadedSurvey::answering(const SurveyQuestion& q) const {
    // A store of a file that has changed since answers nothing.
    if (!ready() || m_epoch != Database::surveyEpoch())
        return {};
    if (std::optional<Snapshot> known = m_kept->find(q.statement))
        return {[r = *known] { return r; }, true};
    std::optional<StoreAnswer> plan = StoreAnswer::plan(*m_store, *m_bitmaps, q);
    if (!plan)
        return {};
    // Must be read before the plan is moved into the function below.
    const bool atOnce = plan->records() <= m_atOnce;
    return {[plan = std::move(*plan), store = m_store, kept = m_kept, statement = q.statement] {
                Snapshot r = plan.run();
                kept->keep(statement, r);
                return r;
            },
            atOnce};
}

void LoadedSurvey::load(const QString& path) {
    m_expected = false;
    const QString identity =
        fileIdentity(path) + QLatin1Char(':') + QString::number(Database::surveyEpoch());
    // A failed load is not among these states, so asking for the same file again retries it.
    if (path == m_path && identity == m_identity &&
        (m_state == State::Loading || m_state == State::Ready))
        return;
    m_path = path;
    m_identity = identity;
    m_epoch = Database::surveyEpoch();
    m_failure.clear();
    m_store.reset();
    m_bitmaps.reset();
    m_estimates.cancel();
    m_known.clear();
    m_wanted.clear();
    // A new object, not a cleared one: a statement still running on the old store keeps its result
    // in the old object, where answers on the new store cannot find it.
    m_kept = std::make_shared<Kept>();
    m_outOfMemory.reset();
    m_state = State::Loading;
    // Memory that ran short is told apart from the other failures, which come as their text.
    struct Read {
        SurveyData data;
        std::optional<std::size_t> outOfMemory;
        QString why;
    };
    m_loader.request(
        [path](const std::stop_token& stop) {
            WorkOptions options;
            options.stop = stop;
            try {
                return Read{sharedSurvey(path, options), std::nullopt, {}};
            } catch (const OutOfMemory& e) {
                return Read{{}, e.records(), e.text()};
            }
        },
        [this](Read r) {
            if (r.outOfMemory) {
                m_outOfMemory = r.outOfMemory;
                failed(r.why);
                return;
            }
            // The data is in place before the state says Ready and the signals go out, since
            // whoever receives them may ask at once.
            m_store = std::move(r.data.store);
            m_bitmaps = std::move(r.data.bitmaps);
            m_state = State::Ready;
            emit stateChanged();
            emit changed();
            startNext();
        },
        [this](const QString& why) { failed(why); });
}

void LoadedSurvey::failed(const QString& why) {
    m_failure = why;
    m_state = State::Failed;
    // No store will come to serve these clauses, and reliability() queues no more while the state
    // is Failed.
    m_wanted.clear();
    emit stateChanged();
}

std::optional<int> LoadedSurvey::boxCount(G group, int index) const {
    if (!m_bitmaps)
        return std::nullopt;
    const std::optional<double> n = m_bitmaps->boxCount(group, index);
    if (!n)
        return std::nullopt;
    return static_cast<int>(std::lround(*n));
}

std::shared_ptr<const Reliability> LoadedSurvey::known(const QString& shortClause) const {
    const auto it = m_known.find(shortClause);
    return it == m_known.end() ? nullptr : it->second;
}

void LoadedSurvey::remember(const QString& shortClause, std::shared_ptr<const Reliability> r) {
    // A null entry in m_known means that a clause has no figures, so storing one here would keep
    // the clause from being estimated.
    if (!r)
        return;
    if (m_known.size() >= kKnownClauses)
        m_known.clear();
    m_known[shortClause] = std::move(r);
}

std::shared_ptr<const Reliability> LoadedSurvey::reliability(const Criteria& boxes) const {
    const std::shared_ptr<const Composition> c = composition(boxes);
    const QString& clause = c->clause;
    if (const auto it = m_known.find(clause); it != m_known.end())
        return it->second;
    if (m_state == State::Failed)
        return nullptr;
    // A clause asked about repeatedly before its figures land is queued once.
    if (std::none_of(m_wanted.begin(), m_wanted.end(),
                     [&](const Wanted& w) { return w.clause == clause; }))
        m_wanted.push_back({clause, c->parts});
    startNext();
    return nullptr;
}

void LoadedSurvey::startNext() const {
    if (m_file && ready() && !m_estimates.pending() && !m_wanted.empty())
        m_file->check();
    // Tested again because check() may have led to a new load, after which the store must not be
    // used.
    if (!ready() || m_estimates.pending() || m_wanted.empty())
        return;
    // Copied and left in the queue until its result lands, so that reliability() does not queue it
    // twice. It is then removed by clause, not by position.
    const Wanted w = m_wanted.front();
    auto* self = const_cast<LoadedSurvey*>(this);
    m_estimates.request(
        [store = m_store, bitmaps = m_bitmaps, parts = w.parts](const std::stop_token& stop) {
            return storeReliability(*store, *bitmaps, parts, stop);
        },
        [self, clause = w.clause](std::shared_ptr<const Reliability> r) {
            // No figures (a clause SQL would refuse) is an answer too: it is not asked again.
            if (self->m_known.size() >= kKnownClauses)
                self->m_known.clear();
            self->m_known[clause] = std::move(r);
            std::erase_if(self->m_wanted, [&](const Wanted& x) { return x.clause == clause; });
            emit self->changed();
            self->startNext();
        },
        [self, clause = w.clause](const QString&) {
            // A failed estimate is recorded as having no figures; otherwise the next question
            // would start it again.
            self->m_known[clause] = nullptr;
            std::erase_if(self->m_wanted, [&](const Wanted& x) { return x.clause == clause; });
            self->startNext();
        });
}

} // namespace kesta
