// kesta-script: drives the real main window from a script (see the README).
#include "app/main_window.h"
#include "app/prompts_view.h"
#include "app/startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kesta::MainState st;
    kesta::DialogUser user;
    kesta::Context ctx{st, user, QCoreApplication::applicationDirPath()};
    kesta::MainWindow window(ctx);
    kesta::unguarded(ctx, [&] { kesta::startup(ctx); });
    window.show();
    return 0;
}
