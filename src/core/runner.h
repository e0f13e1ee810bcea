#pragma once
// Work off the window's thread. A Runner is one lane of requests:
//
//     m_runner.request(
//         [store, parts](const std::stop_token& stop) { return estimate(*store, parts, stop); },
//         [this](Reliability r) { show(r); });    // on the window's thread, newest only
//
// Each request carries a generation number. A newer request supersedes every older one: their
// stop tokens are requested (work that checks its token, as the column store's does, ends
// within milliseconds) and whatever they return is dropped. The newest request's result lands
// by queued call on the runner's own thread. The work itself must touch nothing but what it
// was given: no widget, no MainState, no connection of another thread.
//
// Pending is what the scripted driver and the tests wait for before they look at the screen:
// every request in flight, and every update that waits for the event loop.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>

namespace kesta {

/// Something that may have work asked for and not yet shown. Objects register themselves for
/// their lifetime, on the window's thread.
class Pending {
public:
    Pending();
    virtual ~Pending();
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

    virtual bool pending() const = 0;

    /// Whether anything registered is pending.
    static bool any();
    /// Lets the event loop run until nothing is pending, or `timeoutMs` have passed; false on
    /// timeout. Work that lands and asks for more (a loaded store asking for a count) is
    /// waited for too.
    static bool waitAll(int timeoutMs = 120000);
};

class Runner final : public QObject, public Pending {
    Q_OBJECT
public:
    explicit Runner(QObject* parent = nullptr);
    /// Stops the work in flight and waits for every request's work to end, so that none
    /// outlives what it reads.
    ~Runner() override;

    /// Runs `work(stop)` on a worker thread; `landed(result)` runs on this object's thread
    /// unless a newer request or cancel() has superseded the request by then. An exception
    /// thrown by the newest request's work goes to `failed` with its text; a superseded
    /// request's exception (its cancellation) is dropped like its result.
    template <class Work, class Landed>
    std::uint64_t request(Work work, Landed landed,
                          std::function<void(const QString&)> failed = {}) {
        using R = std::invoke_result_t<Work&, const std::stop_token&>;
        auto result = std::make_shared<std::optional<R>>();
        return submit(
            [work = std::move(work), result](const std::stop_token& stop) mutable {
                result->emplace(work(stop));
            },
            [landed = std::move(landed), result]() mutable { landed(std::move(**result)); },
            std::move(failed));
    }

    /// Supersedes the request in flight without a new one: its work is asked to stop and its
    /// result is dropped.
    void cancel();

    /// The generation of the newest request (0 before the first).
    std::uint64_t generation() const { return m_generation; }
    /// True from a request until its result (or failure) has landed or it was cancelled.
    bool pending() const override { return m_waiting; }
    /// Requests whose work is queued or running now, superseded ones included.
    int running() const;

    /// For tests: runs at the start of every request's work, on the worker thread, with the
    /// request's generation and stop token (set it before the first request).
    void setBeforeWork(std::function<void(std::uint64_t, const std::stop_token&)> hook);

signals:
    /// The newest request landed, failed or was cancelled: nothing of this runner is pending.
    void settled();

private:
    struct Lane;
    using Task = std::function<void(const std::stop_token&)>;
    std::uint64_t submit(Task task, std::function<void()> land,
                         std::function<void(const QString&)> failed);
    void land(std::uint64_t generation, bool ok, const QString& error);

    std::shared_ptr<Lane> m_lane;
    std::stop_source m_stop;
    std::uint64_t m_generation = 0;
    bool m_waiting = false;
    std::function<void()> m_land;
    std::function<void(const QString&)> m_failed;
};

} // namespace kesta
