#include "core/answers.h"

#include "core/taskpool.h"

#include <QCoreApplication>
#include <QPointer>
#include <memory>
#include <mutex>

namespace kesta {
namespace {

// A routine waits for one piece of work at a time.
TaskPool& pool() {
    static TaskPool* p = new TaskPool(2);
    return *p;
}

} // namespace

void runOffThread(WaitGate* gate, const std::function<void()>& work) {
    if (!gate) {
        work();
        return;
    }
    struct Shared {
        std::mutex mutex;
        bool done = false;
        std::exception_ptr error;
    };
    auto shared = std::make_shared<Shared>();
    // The caller waits until the work has ended, so the work may use what the caller holds.
    pool().start([shared, &work] {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard lock(shared->mutex);
            shared->error = error;
            shared->done = true;
        }
        // Wakes the waiting event loop.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [] {}, Qt::QueuedConnection);
    });
    gate->waitUntil([&] {
        const std::lock_guard lock(shared->mutex);
        return shared->done;
    });
    if (shared->error)
        std::rethrow_exception(shared->error);
}

Snapshot surveyResult(Context& ctx, const SurveyQuestion& q) {
    if (ctx.answers) {
        const SurveyAnswers::Answering a = ctx.answers->answering(q);
        if (a.work) {
            // The checks of every opening of the file hold for the store's answers too.
            Database::open(ctx);
            return a.atOnce ? a.work() : offThread<Snapshot>(ctx, a.work);
        }
    }
    const QString path = ctx.databasePath();
    return offThread<Snapshot>(ctx, [&] {
        const Database db = Database::open(path);
        return db.surveySnapshot(q.statement);
    });
}

} // namespace kesta
