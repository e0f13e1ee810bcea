#include "core/follow_view.h"

#include "core/state.h"
#include "core/surveyfile.h"

#include <QTimer>
#include <QWidget>
#include <utility>

namespace kesta {

Follower::Follower(Context& ctx, QWidget* window, std::function<void()> run)
    : QObject(window), m_ctx(ctx), m_window(window), m_run(std::move(run)) {
    connect(&ctx.st, &MainState::boxChanged, this, [this](int, int) { schedule(); });
    connect(&ctx.st, &MainState::shownChanged, this, &Follower::schedule);
    // A survey file changed outside the program is read again.
    if (ctx.file)
        connect(ctx.file, &SurveyFile::changed, this, [this](SurveyFile::Change c) {
            if (c == SurveyFile::Change::Main)
                schedule();
        });
}

void Follower::schedule() {
    m_asked = true;
    if (!m_window->isVisible() || m_queued)
        return;
    m_queued = true;
    // One run for a burst of changes (a stored set restores many boxes at once).
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        if (m_asked && m_window->isVisible())
            run();
    });
}

void Follower::catchUp() {
    if (m_asked)
        schedule();
}

void Follower::runIfAsked() {
    if (m_asked)
        run();
}

void Follower::run() {
    m_asked = false;
    if (m_ctx.file)
        m_ctx.file->check();
    m_run();
}

} // namespace kesta
