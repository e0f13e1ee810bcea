#pragma once
// How a routine of the main window waits for work it has sent off the window's thread (the
// statements on `main` before the column store has loaded): the event loop runs, so that the
// windows paint and the gauge and the hourglass show, while every input to the program's
// windows is dropped but what opens the "&File" menu and chooses "E&xit" in it. Nothing a
// routine reads can so change under it, and the routine goes on when the work has landed.

#include "core/answers.h"

#include <QObject>
#include <QPointer>

class QMainWindow;

namespace kesta {

class WindowGate final : public QObject, public WaitGate {
    Q_OBJECT
public:
    explicit WindowGate(QMainWindow* window);
    ~WindowGate() override;

    void waitUntil(const std::function<bool()>& done) override;
    /// True while a routine waits.
    bool waiting() const { return m_depth > 0; }
    /// Input events dropped while waiting (for tests).
    int dropped() const { return m_dropped; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool letThrough(QObject* watched, QEvent* e) const;

    QPointer<QMainWindow> m_window;
    int m_depth = 0;
    int m_dropped = 0;
};

} // namespace kesta
