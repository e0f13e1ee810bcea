#include "app/datafolder.h"
#include "app/main_window.h"
#include "app/prompts_view.h"
#include "app/startup.h"
#include "app/style_view.h"
#include "core/safefile.h"

#include <QApplication>
#include <QDir>
#include <QSettings>

int main(int argc, char** argv) {
    // A file size limit makes writes fail instead of ending the program.
    kesta::ignoreFileSizeSignal();
    Q_INIT_RESOURCE(resources);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Electronic KESTA"));
    kesta::installShellStyle();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kesta.svg")));
    kesta::MainState st;
    kesta::DialogUser user;
    const QString folder = QCoreApplication::applicationDirPath();
    const kesta::DataFolder data = kesta::resolveDataFolder(folder);
    kesta::Context ctx{st, user, folder, data.copied ? data.path : QString()};
    QDir::setCurrent(folder);
    kesta::MainWindow window(ctx);
    window.setDataNote(data.note);
    // The sizes of the window's areas live in the user's settings folder.
    window.setSettingsFile(QSettings(QSettings::IniFormat, QSettings::UserScope,
                                     QStringLiteral("Electronic KESTA"), QStringLiteral("kesta"))
                               .fileName());
    user.setParent(&window);
    // The column store loads beside the start-up; the window is usable meanwhile.
    window.loadSurvey();
    kesta::unguarded(ctx, [&] { kesta::startup(ctx); });
    window.showOnDesk();
    return app.exec();
}
