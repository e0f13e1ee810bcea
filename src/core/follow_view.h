#pragma once
// The work of a window that follows the criteria on screen, the set shown and the survey file
// (a table, the percentiles): asked for any number of times in a burst of changes, run once from
// the event loop while the window is visible; a window out of sight catches up when it shows.

#include "core/context.h"

#include <QObject>
#include <functional>

class QWidget;

namespace kesta {

class Follower final : public QObject {
public:
    /// Follows the criteria boxes, the set shown and changes of the survey's records for
    /// `window`, whose `run` starts its work. The survey file is checked before each run.
    Follower(Context& ctx, QWidget* window, std::function<void()> run);

    /// Asks for a run: from the event loop while the window is visible, else once it shows.
    void schedule();
    /// For the window's showEvent: the run asked for while it was out of sight.
    void catchUp();
    /// Runs at once if a run is asked for (a flush, or a copy waiting for the latest figures).
    void runIfAsked();
    /// Whether a run is asked for and has not started.
    bool asked() const { return m_asked; }
    /// For a window that closes: what it shows is forgotten, and the next show runs again.
    void forget() { m_asked = true; }

private:
    void run();

    Context& m_ctx;
    QWidget* m_window;
    std::function<void()> m_run;
    bool m_asked = true;
    bool m_queued = false;
};

} // namespace kesta
