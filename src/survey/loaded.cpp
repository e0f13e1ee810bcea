#include "survey/loaded.h"

#include "core/database.h"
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

// A commit locks readers out while the disk syncs, which on a busy disk takes longer than a
// connection waits: the read is tried again, with growing pauses, for this long in all.
constexpr auto kLockedFor = std::chrono::seconds(30);
constexpr auto kFirstPause = std::chrono::milliseconds(50);
constexpr auto kLongestPause = std::chrono::seconds(1);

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
            if (Clock::now() + pause > giveUp)
                throw;
        }
        for (const Clock::time_point until = Clock::now() + pause; Clock::now() < until;) {
            checkStop(options);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pause = std::min<Clock::duration>(pause * 2, kLongestPause);
    }
}

} // namespace

SurveyData sharedSurvey(const QString& path, const WorkOptions& options) {
    static std::mutex mutex;
    static std::map<QString, SurveyData> read; // by file
    const QString key = fileIdentity(path);
    const std::lock_guard lock(mutex);
    SurveyData& d = read[key];
    if (!d.store)
        d = readSurvey(path, options);
    return d;
}

LoadedSurvey::LoadedSurvey(QObject* parent) : SurveyFacts(parent) {}

LoadedSurvey::~LoadedSurvey() = default;

void LoadedSurvey::load(const QString& path) {
    m_expected = false;
    const QString identity = fileIdentity(path);
    if (path == m_path && identity == m_identity &&
        (m_state == State::Loading || m_state == State::Ready))
        return;
    m_path = path;
    m_identity = identity;
    m_failure.clear();
    m_store.reset();
    m_bitmaps.reset();
    m_estimates.cancel();
    m_known.clear();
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
    if (!r)
        return;
    if (m_known.size() >= kKnownClauses)
        m_known.clear();
    m_known[shortClause] = std::move(r);
}

std::shared_ptr<const Reliability> LoadedSurvey::reliability(const Criteria& boxes) const {
    const QString clause = makesql(boxes, u"short");
    if (const auto it = m_known.find(clause); it != m_known.end())
        return it->second;
    if (m_state == State::Failed)
        return nullptr;
    if (std::none_of(m_wanted.begin(), m_wanted.end(),
                     [&](const Wanted& w) { return w.clause == clause; }))
        m_wanted.push_back({clause, clauseParts(boxes)});
    startNext();
    return nullptr;
}

void LoadedSurvey::startNext() const {
    if (!ready() || m_estimates.pending() || m_wanted.empty())
        return;
    const Wanted w = m_wanted.front();
    auto* self = const_cast<LoadedSurvey*>(this);
    m_estimates.request(
        [store = m_store, bitmaps = m_bitmaps, parts = w.parts](const std::stop_token& stop) {
            std::shared_ptr<const Reliability> r;
            if (const std::optional<RecordSet> domain = bitmaps->select(parts)) {
                WorkOptions options;
                options.stop = stop;
                r = std::make_shared<const Reliability>(
                    estimateReliability(*store, *domain, options));
            }
            return r;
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
            self->m_known[clause] = nullptr;
            std::erase_if(self->m_wanted, [&](const Wanted& x) { return x.clause == clause; });
            self->startNext();
        });
}

} // namespace kesta
