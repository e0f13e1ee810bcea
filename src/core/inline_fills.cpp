// Painting on the window's thread stays on the window's thread.
//
// Qt 6.4's raster engine splits every fill of more than about a hundred scan-line spans (a
// semi-transparent frame line down a tab page, a chart's grid line, a gradient) into pieces,
// hands each piece to the global thread pool and waits for all of them. The pieces are a few
// microseconds of work each; waking a pool thread and being woken again costs far more. On the
// virtual machines this program is measured on, one frame line of a tab widget took 1.5 to
// 2.7 ms that way against 35 us painted in place, a quarter of every resize of the main window
// and a tenth of its first showing. Later Qt versions let an application turn the splitting off;
// this one does not, so the program supplies the pool's start(function) itself: work that the
// window's thread gives the global pool runs at once, in place, and everything else is queued
// as Qt's own start(function) queues it.
//
// Qt's painting code calls the pool across a library boundary, so the dynamic linker binds
// that call to this definition (the program's symbols come first). The program gives the global
// pool nothing of its own to do, and every user of it in Qt's image code splits work and waits
// for it at once, so running a piece in place does what the pool would do, without the threads.
#include <QCoreApplication>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <functional>
#include <utility>

void QThreadPool::start(std::function<void()> functionToRun, int priority) {
    if (!functionToRun)
        return;
    const QCoreApplication* app = QCoreApplication::instance();
    if (this == QThreadPool::globalInstance() && app && QThread::currentThread() == app->thread()) {
        functionToRun();
        return;
    }
    // What Qt's own start(function) does.
    start(QRunnable::create(std::move(functionToRun)), priority);
}
