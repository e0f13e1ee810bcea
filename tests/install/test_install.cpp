// Installing the build: into a staging tree (DESTDIR) and under a prefix given at install
// time, the whole tree lands there and nowhere else, the command links to the program, and
// the desktop entry names the installed program and passes the desktop-entry validator.
#include "core/database.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kesta;

namespace {

struct Outcome {
    int code = -1;
    QString out;
};

Outcome run(const QString& program, const QStringList& args, const QString& destdir = QString()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DESTDIR"));
    if (!destdir.isEmpty())
        env.insert(QStringLiteral("DESTDIR"), destdir);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(300000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAll())};
}

/// `dir` under `prefix` unless it is absolute.
QString under(const QString& prefix, const QString& dir) {
    return QDir::isAbsolutePath(dir) ? dir : prefix + QLatin1Char('/') + dir;
}

struct Tree {
    QString root;   // where the files are: DESTDIR + prefix, or the prefix
    QString prefix; // the prefix the installed files name
};

void expectTree(const Tree& t, const QString& log) {
    const QString folder =
        under(t.prefix, QStringLiteral(KESTA_INSTALL_LIBDIR "/electronic-kesta"));
    const QString bin = under(t.prefix, QStringLiteral(KESTA_INSTALL_BINDIR));
    const QString data = under(t.prefix, QStringLiteral(KESTA_INSTALL_DATADIR));
    const QString staged = t.root.left(t.root.size() - t.prefix.size()); // DESTDIR or ""

    const QStringList files = {
        folder + QStringLiteral("/kesta"),
        folder + QStringLiteral("/kesta-script"),
        folder + QStringLiteral("/kesta-makedb"),
        folder + QStringLiteral("/kesta.mdb"),
        folder + QStringLiteral("/electronic-kesta.svg"),
        folder + QStringLiteral("/help/index.html"),
        data + QStringLiteral("/icons/hicolor/scalable/apps/electronic-kesta.svg"),
        data + QStringLiteral("/applications/electronic-kesta.desktop")};
    for (const QString& f : files)
        EXPECT_TRUE(QFileInfo(staged + f).isFile()) << QString(staged + f).toStdString();
    EXPECT_TRUE(QFileInfo(staged + folder + QStringLiteral("/kesta")).isExecutable());
    EXPECT_NO_THROW(
        Database::openFile(staged + folder + QStringLiteral("/kesta.mdb")).requireTables());

    // Every file the install names lies in the tree: nothing went to the configured prefix.
    const QRegularExpression installed(QStringLiteral("^-- (?:Installing|Up-to-date): (\\S+)"),
                                       QRegularExpression::MultilineOption);
    int named = 0;
    for (auto m = installed.globalMatch(log); m.hasNext(); ++named) {
        const QString path = m.next().captured(1);
        EXPECT_TRUE(path.startsWith(t.root + QLatin1Char('/'))) << path.toStdString();
    }
    EXPECT_GE(named, static_cast<int>(files.size())) << log.toStdString();

    // The command: a relative link that reaches the program inside the tree.
    const QFileInfo command(staged + bin + QStringLiteral("/kesta"));
    ASSERT_TRUE(command.isSymLink()) << command.filePath().toStdString();
    EXPECT_EQ(command.canonicalFilePath(),
              QFileInfo(staged + folder + QStringLiteral("/kesta")).canonicalFilePath());
    const Outcome link = run(QStringLiteral("readlink"), {command.filePath()});
    EXPECT_FALSE(link.out.startsWith(QLatin1Char('/'))) << link.out.toStdString();

    // The desktop entry names the installed program, without the staging folder.
    QFile entry(staged + data + QStringLiteral("/applications/electronic-kesta.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=") + folder + QStringLiteral("/kesta\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nIcon=electronic-kesta\n")));
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate is missing: install the Debian "
                                         "package desktop-file-utils";
    const Outcome v = run(validator, {entry.fileName()});
    EXPECT_EQ(v.code, 0) << v.out.toStdString();
    EXPECT_TRUE(v.out.trimmed().isEmpty()) << v.out.toStdString();
}

TEST(Install, IntoAStagingFolder) {
    QTemporaryDir stage;
    const Outcome r = run(QStringLiteral(KESTA_CMAKE_COMMAND),
                          {QStringLiteral("--install"), test::buildDir()}, stage.path());
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    const QString prefix = QStringLiteral(KESTA_INSTALL_PREFIX);
    expectTree({stage.path() + prefix, prefix}, r.out);
}

TEST(Install, UnderAPrefixGivenAtInstallTime) {
    QTemporaryDir prefix;
    const Outcome r =
        run(QStringLiteral(KESTA_CMAKE_COMMAND), {QStringLiteral("--install"), test::buildDir(),
                                                  QStringLiteral("--prefix"), prefix.path()});
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    expectTree({prefix.path(), prefix.path()}, r.out);
}

} // namespace
