#include "results/ahead.h"

#include "core/database.h"
#include "criteria/composer.h"

#include <QFileInfo>
#include <sqlite3.h>
#include <stop_token>

namespace kesta {
namespace {

// About 100,000 records: the aggregate statement then takes a few tens of milliseconds.
constexpr qint64 kLargestFile = 32 << 20;

} // namespace

AggregateAhead::AggregateAhead(Context& ctx, QObject* parent) : QObject(parent), m_ctx(ctx) {
    connect(&ctx.st, &MainState::boxChanged, this, [this](int, int) { schedule(); });
}

void AggregateAhead::schedule() {
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(this, &AggregateAhead::run, Qt::QueuedConnection);
}

void AggregateAhead::run() {
    m_queued = false;
    const QString path = m_ctx.databasePath();
    const QFileInfo file(path);
    if (!file.isFile() || file.size() > kLargestFile)
        return;
    QString statement;
    silent([&] { statement = makesql(m_ctx.st, u"long"); });
    if (statement.isEmpty() || statement == m_last)
        return;
    m_last = statement;
    m_runner.request(
        [path, statement](const std::stop_token& stop) {
            const Database db = Database::openFile(path);
            // Boxes changed again: this statement is no longer the one Show New Set will run.
            const std::stop_callback interrupt(stop,
                                               [raw = db.sqlite()] { sqlite3_interrupt(raw); });
            db.surveySnapshot(statement);
            return true;
        },
        [](bool) {}, [](const QString&) {});
}

} // namespace kesta
