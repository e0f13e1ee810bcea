#pragma once
// Show New Set's statement run ahead: as the criteria boxes change, the aggregate statement of
// the boxes on screen runs off the window's thread, through the engine layer on a connection of
// its own, so that its result is among the survey table's kept results (Database::
// surveySnapshot) when Show New Set asks for it. Only for a database small enough that the
// statement takes milliseconds: a long read would keep a store waiting for the file's lock.

#include "core/context.h"
#include "core/runner.h"

#include <QObject>

namespace kesta {

class AggregateAhead final : public QObject {
    Q_OBJECT
public:
    explicit AggregateAhead(Context& ctx, QObject* parent = nullptr);
    Runner& runner() { return m_runner; }

private:
    void schedule();
    void run();

    Context& m_ctx;
    Runner m_runner;
    bool m_queued = false;
    QString m_last; // the statement last run ahead
};

} // namespace kesta
