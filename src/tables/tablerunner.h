#pragma once
// Two-way tables worked out away from the window's thread. One table is in flight at a time: a
// newer request stops the one before and drops its result, and the result of the latest
// request arrives on the runner's thread by a queued call. The survey itself is read once, on
// the first request, and no later request stops that read.

#include "core/taskpool.h"
#include "tables/tables.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>

namespace kesta {

class TableRunner final : public QObject {
    Q_OBJECT
public:
    /// Tables of the database at `databasePath` (see tableSurvey()).
    explicit TableRunner(QString databasePath, QObject* parent = nullptr);
    /// Stops the work in flight and waits for it to end.
    ~TableRunner() override;

    struct Request {
        Criteria boxes;
        TableChoice choice;
        QString set; // the table's TwoWayTable::set
    };

    /// Starts a table; the one in flight, if any, is stopped and its result dropped.
    void request(Request r);
    /// Whether the latest request has not delivered yet.
    bool busy() const { return m_busy; }
    /// Waits, without running the event loop, until the latest request has ended (at most
    /// `timeoutMs`), and delivers its result now.
    void finish(int timeoutMs = 120000);
    /// How many requests were made (for tests).
    int requests() const { return m_generation; }
    /// For tests: runs at the start of every request's work, on the worker thread, with the
    /// request's generation (for the requests made after it is set).
    void setBeforeWork(std::function<void(int)> hook) { m_beforeWork = std::move(hook); }

signals:
    /// The table of the latest request.
    void ready(std::shared_ptr<const TwoWayTable> table);
    /// The latest request failed; `text` says why.
    void failed(const QString& text);

private:
    void deliver(int generation, std::shared_ptr<const TwoWayTable> table, const QString& error);

    QString m_path;
    // One table at a time: a superseded one stops within milliseconds, and a queue of them
    // would only delay the latest.
    TaskPool m_pool{1};
    std::stop_source m_lifetime;
    std::stop_source m_stop; // of the request in flight
    std::atomic<int> m_latest{0};
    int m_generation = 0;
    bool m_busy = false;
    std::function<void(int)> m_beforeWork;
};

} // namespace kesta
