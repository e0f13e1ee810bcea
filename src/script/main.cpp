// kesta-script: drives the real main window from a script (docs/kesta-script.md).
#include "app/datafolder.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/style_view.h"
#include "core/safefile.h"
#include "script/driver.h"
#include "script/script_user.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

const char* const kUsage = "usage: kesta-script [--folder DIR] [SCRIPT]\n";

void printLine(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    // The program can end at any moment (E&xit, an untrapped error): keep nothing buffered.
    std::fflush(stdout);
}

void printError(const QString& text) {
    std::fputs(
        QString(QStringLiteral("kesta-script: ") + text + QLatin1Char('\n')).toUtf8().constData(),
        stderr);
    std::fflush(stderr);
}

} // namespace

int main(int argc, char** argv) {
    // A file size limit makes writes fail instead of ending the program.
    kesta::ignoreFileSizeSignal();
    // Offscreen unless told otherwise, on a desk-sized screen (the platform's default screen
    // is 800 x 800, smaller than any desk the window is made for).
    QTemporaryFile screenConfig(QDir::tempPath() + QStringLiteral("/kesta-screen-XXXXXX.json"));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        QByteArray platform = "offscreen";
        if (screenConfig.open()) {
            screenConfig.write(R"({"screens":[{"name":"desk","x":0,"y":0,"width":1280,)"
                               R"("height":800,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
            screenConfig.flush();
            platform += ":configfile=" + QFile::encodeName(screenConfig.fileName());
        }
        qputenv("QT_QPA_PLATFORM", platform);
    }
    QApplication app(argc, argv);
    // The resources live in the widget library, a static one: register them here.
    Q_INIT_RESOURCE(resources);
    QApplication::setApplicationName(QStringLiteral("Electronic KESTA"));
    kesta::installShellStyle();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kesta.svg")));

    QString folder = QCoreApplication::applicationDirPath();
    QString scriptPath;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--folder") && i + 1 < args.size()) {
            folder = args.at(++i);
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a.startsWith(QLatin1Char('-')) || !scriptPath.isEmpty()) {
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            scriptPath = a;
        }
    }
    folder = QDir(folder).absolutePath();

    std::FILE* in = stdin;
    if (!scriptPath.isEmpty()) {
        in = std::fopen(QFile::encodeName(scriptPath).constData(), "rb");
        if (!in) {
            printError(QStringLiteral("cannot open %1").arg(scriptPath));
            return 2;
        }
    }

    int line = 0;
    auto where = [&] {
        return line == 0 ? QStringLiteral("start-up") : QStringLiteral("line %1").arg(line);
    };
    kesta::MainState st;
    kesta::script::ScriptUser user(folder);
    user.ending = [&](const QString& text) {
        std::fflush(stdout);
        printError(where() + QStringLiteral(": the program ended: ") + text);
    };
    const kesta::DataFolder data = kesta::resolveDataFolder(folder);
    kesta::Context ctx{st, user, folder, data.copied ? data.path : QString()};
    QDir::setCurrent(folder);
    kesta::MainWindow window(ctx);
    window.setDataNote(data.note);
    // A script starts from the window's own layout and leaves the user's settings alone: the
    // sizes of the areas are kept, for this run only, in a folder of its own.
    QTemporaryDir settings;
    if (settings.isValid())
        window.setSettingsFile(settings.filePath(QStringLiteral("kesta.ini")));
    // E&xit ends the program at once; the script ends with it, as when the program fails.
    if (auto* file = window.menuBar()->findChild<QMenu*>(QStringLiteral("file")))
        QObject::connect(file, &QMenu::triggered, &window, [&](QAction* a) {
            if (a->text() == QLatin1String("E&xit")) {
                settings.remove(); // nothing runs after _Exit to take it away
                std::fflush(stdout);
                printError(where() + QStringLiteral(": the program ended (E&xit)"));
                std::_Exit(1);
            }
        });
    // The column store loads beside the start-up; the window is usable meanwhile.
    window.loadSurvey();
    kesta::unguarded(ctx, [&] { kesta::startup(ctx); });
    window.showOnDesk();
    QCoreApplication::processEvents();

    kesta::script::Driver driver(window, ctx, user, printLine);
    std::string raw;
    int c = 0;
    bool more = true;
    while (more) {
        raw.clear();
        while ((c = std::fgetc(in)) != EOF && c != '\n')
            raw.push_back(static_cast<char>(c));
        more = c != EOF;
        if (!more && raw.empty())
            break;
        ++line;
        QString text = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        try {
            const QStringList words = kesta::script::splitWords(text);
            if (!words.isEmpty())
                driver.run(words);
        } catch (const kesta::script::ScriptError& e) {
            printError(where() + QStringLiteral(": ") + e.text());
            return 2;
        }
    }
    if (in != stdin)
        std::fclose(in);
    return 0;
}
