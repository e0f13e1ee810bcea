#pragma once
// What the window benchmarks share: the program's main window on a copy of the bundled
// database, started as the program starts, shown at a given size, with the sampling errors of
// the first set landed; made once and left to the end of the process, like the application.
#include "app/main_window.h"
#include "app/startup.h"
#include "core/headless_user.h"
#include "core/runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <memory>

namespace benchwin {

/// Puts the offscreen platform on a desk-sized screen, as kesta-script has, unless a platform
/// is set; `config` holds the screen's description while the application lives.
inline void useDeskScreen(QTemporaryFile& config) {
    config.setFileTemplate(QDir::tempPath() + QStringLiteral("/kesta-bench-screen-XXXXXX.json"));
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !config.open())
        return;
    config.write(R"({"screens":[{"name":"desk","x":0,"y":0,"width":1280,)"
                 R"("height":800,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
}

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
