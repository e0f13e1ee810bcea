#include "core/runner.h"

#include "core/taskpool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kesta {
namespace {

// The registered objects; they live on the window's thread, as the event loop that waits for
// them does.
std::vector<const Pending*>& registry() {
    static std::vector<const Pending*> all;
    return all;
}

// The workers of every runner. Each lane has at most one request that counts at a time, and
// superseded ones end within milliseconds, so a few threads serve them all. Never destroyed: a
// runner's destructor has waited for its own work, so at exit the threads only wait for more,
// and a runner that outlives the statics (one held by something leaked) still finds its pool.
TaskPool& workers() {
    static TaskPool* pool =
        new TaskPool(std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 4, 8));
    return *pool;
}

} // namespace

Pending::Pending() {
    registry().push_back(this);
}

Pending::~Pending() {
    std::erase(registry(), this);
}

bool Pending::any() {
    const auto& all = registry();
    return std::any_of(all.begin(), all.end(), [](const Pending* p) { return p->pending(); });
}

bool Pending::waitAll(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // What landed may ask for more (a loaded store asks for a count): look twice.
        QCoreApplication::processEvents();
        if (!any()) {
            QCoreApplication::processEvents();
            if (!any())
                return true;
        }
        if (clock.elapsed() > timeoutMs)
            return false;
        // Sleep until a result is posted; the timer wakes us to look again at what posts none.
        QTimer wake;
        wake.start(5);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

/// What a request's work shares with its runner: the runner itself while it lives (results
/// are posted to it), and the count of work not yet ended, which its destructor waits for.
struct Runner::Lane {
    std::mutex mutex;
    std::condition_variable ended;
    Runner* owner = nullptr;
    int running = 0;
    std::function<void(std::uint64_t, const std::stop_token&)> beforeWork;
};

Runner::Runner(QObject* parent) : QObject(parent), m_lane(std::make_shared<Lane>()) {
    m_lane->owner = this;
}

Runner::~Runner() {
    m_stop.request_stop();
    std::unique_lock lock(m_lane->mutex);
    m_lane->owner = nullptr;
    m_lane->ended.wait(lock, [&] { return m_lane->running == 0; });
}

int Runner::running() const {
    std::lock_guard lock(m_lane->mutex);
    return m_lane->running;
}

void Runner::setBeforeWork(std::function<void(std::uint64_t, const std::stop_token&)> hook) {
    std::lock_guard lock(m_lane->mutex);
    m_lane->beforeWork = std::move(hook);
}

std::uint64_t Runner::submit(Task task, std::function<void()> land,
                             std::function<void(const QString&)> failed) {
    m_stop.request_stop();
    m_stop = std::stop_source();
    const std::uint64_t generation = ++m_generation;
    m_land = std::move(land);
    m_failed = std::move(failed);
    m_waiting = true;
    std::function<void(std::uint64_t, const std::stop_token&)> before;
    {
        std::lock_guard lock(m_lane->mutex);
        ++m_lane->running;
        before = m_lane->beforeWork;
    }
    workers().start([lane = m_lane, generation, stop = m_stop.get_token(), task = std::move(task),
                     before = std::move(before)]() mutable {
        bool ok = true;
        QString error;
        try {
            if (before)
                before(generation, stop);
            task(stop);
        } catch (const std::exception& e) {
            ok = false;
            error = QString::fromUtf8(e.what());
        } catch (...) {
            ok = false;
            error = QStringLiteral("The work failed.");
        }
        // Posting under the lock: the runner cannot go away in between, and once it has gone
        // nothing is posted to it.
        std::lock_guard lock(lane->mutex);
        if (lane->owner && !stop.stop_requested()) {
            Runner* owner = lane->owner;
            QMetaObject::invokeMethod(
                owner, [owner, generation, ok, error] { owner->land(generation, ok, error); },
                Qt::QueuedConnection);
        }
        --lane->running;
        lane->ended.notify_all();
    });
    return generation;
}

void Runner::land(std::uint64_t generation, bool ok, const QString& error) {
    if (generation != m_generation || !m_waiting)
        return; // superseded after its work had ended
    // The work wrote its result before it took the lane's lock to post this call: taking the
    // lock here orders that write before the reads below, by the standard's rules as well as
    // by those of the event queue.
    { const std::lock_guard lock(m_lane->mutex); }
    const std::function<void()> landed = std::move(m_land);
    const std::function<void(const QString&)> failed = std::move(m_failed);
    m_land = {};
    m_failed = {};
    m_waiting = false;
    if (ok)
        landed();
    else if (failed)
        failed(error);
    if (!m_waiting)
        emit settled();
}

void Runner::cancel() {
    m_stop.request_stop();
    ++m_generation;
    m_land = {};
    m_failed = {};
    if (m_waiting) {
        m_waiting = false;
        emit settled();
    }
}

} // namespace kesta
