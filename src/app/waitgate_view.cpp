/*
 * Holds a routine in a nested event loop until its work has landed, while a filter on the whole
 * application drops input. Waits may nest: m_depth counts them, and the filter goes on with the
 * first and comes off with the last. The filter asks letThrough which input may still pass.
 */
#include "app/waitgate_view.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

namespace kesta {
namespace {

bool isInput(QEvent::Type t) {
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

WindowGate::WindowGate(QMainWindow* window) : QObject(window), m_window(window) {}

WindowGate::~WindowGate() {
    if (m_depth > 0)
        qApp->removeEventFilter(this);
}

void WindowGate::waitUntil(const std::function<bool()>& done) {
    if (done())
        return;
    if (m_depth++ == 0)
        qApp->installEventFilter(this);
    // This blocks until some event arrives, so whoever makes done() true must also post one, as
    // runOffThread does.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (--m_depth == 0)
        qApp->removeEventFilter(this);
}

bool WindowGate::letThrough(QObject* watched, QEvent* e) const {
    if (!m_window)
        return true;
    QMenuBar* bar = m_window->menuBar();
    // Without a menu of this name, file is null and all input is refused.
    auto* file = bar->findChild<QMenu*>(QStringLiteral("file"));
    // The "&File" menu itself, open, takes what it is given: E&xit ends the program.
    for (QObject* o = watched; o; o = o->parent())
        if (o == file)
            return true;
    // Its title in the menu bar opens it.
    if (watched == bar && file &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease)) {
        const auto* m = static_cast<QMouseEvent*>(e);
        return bar->actionAt(m->position().toPoint()) == file->menuAction();
    }
    return false;
}

// Returning true ends delivery. Input on its way through an object that is not a widget passes
// here, and is judged and counted when it reaches the widget.
bool WindowGate::eventFilter(QObject* watched, QEvent* e) {
    // Shortcuts go to their actions, the rest to widgets.
    if (m_depth > 0 && isInput(e->type()) &&
        (watched->isWidgetType() || e->type() == QEvent::Shortcut) && !letThrough(watched, e)) {
        ++m_dropped;
        return true;
    }
    return QObject::eventFilter(watched, e);
}

} // namespace kesta
