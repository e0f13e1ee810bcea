#pragma once
// What the window benchmarks share: the program's main window on a copy of the bundled
// database, started as the program starts, shown at a given size, with the sampling errors of
// the first set landed; made once and left to the end of the process, like the application.
#include "app/main_window.h"
#include "app/startup.h"
#include "core/headless_user.h"
#include "core/runner.h"

#include <QCoreApplication>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>
#include <memory>

namespace benchwin {

struct Program {
    QTemporaryDir dir;
    kesta::MainState st;
    kesta::HeadlessUser user;
    kesta::Context ctx{st, user, QString()};
    std::unique_ptr<kesta::MainWindow> win;
    explicit Program(QSize size) {
        ctx.folder = dir.path();
        QFile::copy(QStringLiteral(KESTA_BUILD_DIR "/kesta.mdb"),
                    dir.filePath(QStringLiteral("kesta.mdb")));
        win = std::make_unique<kesta::MainWindow>(ctx);
        kesta::startup(ctx);
        win->resize(size);
        win->show();
        kesta::Pending::waitAll(60000);
        QCoreApplication::processEvents();
    }
};

/// The one program of the process, made at its first use at `size`.
inline Program& program(QSize size) {
    static Program* p = new Program(size);
    return *p;
}

} // namespace benchwin
