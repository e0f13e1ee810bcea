#include "app/main_window.h"
#include "app/prompts_view.h"
#include "app/startup.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Electronic KESTA"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kesta.svg")));
    kesta::MainState st;
    kesta::DialogUser user;
    kesta::Context ctx{st, user, QCoreApplication::applicationDirPath()};
    kesta::MainWindow window(ctx);
    user.setParent(&window);
    kesta::unguarded(ctx, [&] { kesta::startup(ctx); });
    window.showMaximized();
    return app.exec();
}
