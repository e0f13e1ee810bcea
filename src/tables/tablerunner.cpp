#include "tables/tablerunner.h"

#include <QCoreApplication>

namespace kesta {

TableRunner::TableRunner(QString databasePath, QObject* parent)
    : QObject(parent), m_path(std::move(databasePath)) {}

TableRunner::~TableRunner() {
    m_lifetime.request_stop();
    m_stop.request_stop();
    m_pool.clear();
    m_pool.waitForDone();
}

void TableRunner::request(Request r) {
    m_stop.request_stop();
    m_pool.clear(); // requests not started yet are superseded too
    m_stop = std::stop_source();
    const int generation = ++m_generation;
    m_latest = generation;
    m_busy = true;
    // The copy of the boxes reports its changes to no one.
    r.boxes.changed = nullptr;
    m_pool.start([this, generation, stop = m_stop.get_token(), lifetime = m_lifetime.get_token(),
                  before = m_beforeWork, r = std::move(r)] {
        if (before)
            before(generation);
        if (generation != m_latest)
            return;
        std::shared_ptr<TwoWayTable> table;
        QString error;
        try {
            // The survey is read under the runner's own token: a newer table waits for the
            // read instead of starting it again.
            const auto survey = tableSurvey(m_path, {lifetime});
            table = std::make_shared<TwoWayTable>(twoWayTable(*survey, r.boxes, r.choice, {stop}));
            table->set = r.set;
        } catch (const Cancelled&) {
            if (stop.stop_requested() || lifetime.stop_requested())
                return;
            error = Cancelled().text();
        } catch (const std::exception& e) {
            error = errorText(e);
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, table = std::shared_ptr<const TwoWayTable>(std::move(table)),
             error] { deliver(generation, table, error); },
            Qt::QueuedConnection);
    });
}

void TableRunner::deliver(int generation, std::shared_ptr<const TwoWayTable> table,
                          const QString& error) {
    if (generation != m_generation)
        return; // superseded while it ran
    m_busy = false;
    if (table)
        emit ready(std::move(table));
    else
        emit failed(error);
}

void TableRunner::finish(int timeoutMs) {
    if (!m_busy)
        return;
    m_pool.waitForDone(timeoutMs);
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

} // namespace kesta
