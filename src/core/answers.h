#pragma once
// The statements of the program's routines on the survey table `main`, and who answers them.
// A routine asks for its statement's result with surveyResult(): the column store answers once
// it has loaded (survey/answers.h), summing exactly as SQLite does, so that its result is the
// statement's to the last bit; until then, or where the store cannot be built, the engine runs
// the statement, off the window's thread when the window has put a gate in place (it paints
// and drops its input meanwhile), and the routine goes on with the result.

#include "core/context.h"
#include "core/database.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace kesta {

/// One statement of a routine on `main`, with what it is made of.
struct SurveyQuestion {
    enum class Kind {
        Aggregate,      // Show New Set's statement (criteria/composer.h's long form)
        Distribution,   // a distribution chart's grouped statement
        TimeAll,        // the construction-date chart of all buildings
        TimeByActivity, // the construction-date chart by activity
        Envelope        // the envelope tool's averages
    };
    Kind kind = Kind::Aggregate;
    Criteria boxes;       // the criteria whose clause the statement holds
    QString column;       // Distribution: the grouped column as the statement writes it
    QString measure;      // Distribution: the measure list's entry
    int measureIndex = 0; // TimeAll, TimeByActivity: the measure list's index
    QString statement;    // the statement itself, which the engine runs
};

/// Answers the statements without the engine.
class SurveyAnswers {
public:
    virtual ~SurveyAnswers() = default;

    struct Answering {
        /// Computes the result, on any thread; empty when the statement cannot be answered
        /// now (nothing loaded yet). It throws Error where the engine would fail the statement.
        std::function<Snapshot()> work;
        /// Small enough to be worked out on the window's thread.
        bool atOnce = true;
    };
    virtual Answering answering(const SurveyQuestion& q) const = 0;
};

/// How a routine on the window's thread waits for work it has sent off the thread.
class WaitGate {
public:
    virtual ~WaitGate() = default;
    /// Runs the event loop until `done()` is true: the windows paint, and input to them is
    /// dropped (E&xit aside), so that nothing the routine reads changes under it.
    virtual void waitUntil(const std::function<bool()>& done) = 0;
};

/// Runs `work` on a worker thread while `gate` waits for it; without a gate, here. Either way
/// what `work` throws comes out of this call.
void runOffThread(WaitGate* gate, const std::function<void()>& work);
inline void runOffThread(Context& ctx, const std::function<void()>& work) {
    runOffThread(ctx.gate, work);
}

template <class R> R offThread(Context& ctx, const std::function<R()>& work) {
    std::optional<R> out;
    runOffThread(ctx, [&] { out.emplace(work()); });
    return std::move(*out);
}

/// The result of the statement: the column store's answer when it has one, else the engine's
/// (Database::surveySnapshot on the survey file), off the window's thread when ctx has a gate.
/// Throws Error as the engine does.
Snapshot surveyResult(Context& ctx, const SurveyQuestion& q);

} // namespace kesta
