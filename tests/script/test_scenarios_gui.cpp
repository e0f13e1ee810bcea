// Runs every tests/scenarios/*.ks file through kesta-script on a fresh copy of the bundled
// database and compares what it prints with the golden .out file beside it. A first line
// "# exit N" names the exit status the script must end with (0 otherwise); for a failing
// script the driver's own lines on standard error are compared with the .err file.
// Lines "# file NAME" name files the script writes (relative to the program folder): each must
// equal the golden SCENARIO.NAME beside the script byte for byte, except that for a .xlsx only
// its zip signature and for a .png or .svg only its image header are checked. Lines
// "# nofile NAME" name files that must not exist when the script ends. Lines "# sql STATEMENT"
// change the copy of the database before the script runs, for rows only another program writes.
// The program folder's path prints as "<program folder>" in the golden .out files.
// KESTA_UPDATE_GOLDEN=1 writes the golden files instead of comparing.
#include "core/database.h"
#include "support/fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kesta::test;

namespace {

QString scenarioDir() {
    return sourceDir() + QStringLiteral("/tests/scenarios");
}

std::vector<std::string> scenarios() {
    std::vector<std::string> out;
    const QStringList files =
        QDir(scenarioDir()).entryList({QStringLiteral("*.ks")}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        out.push_back(f.chopped(3).toStdString());
    return out;
}

QStringList lines(const QByteArray& bytes) {
    QStringList l = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QStringList& content) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    for (const QString& l : content)
        f.write(l.toUtf8() + '\n');
}

int expectedExit(const QString& script) {
    static const QRegularExpression header(QStringLiteral("^#\\s*exit\\s+(\\d+)\\s*$"));
    const QString first = lines(readAll(script)).value(0);
    const QRegularExpressionMatch m = header.match(first);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The texts after "# file" (or "# nofile", "# sql") lines of the script, in order.
QStringList tagged(const QString& script, const QString& tag) {
    const QRegularExpression line(QStringLiteral("^#\\s*%1\\s+(.+?)\\s*$").arg(tag));
    QStringList out;
    for (const QString& l : lines(readAll(script))) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            out << m.captured(1);
    }
    return out;
}

// Written binary files are checked by their signature only: their bytes carry dates and
// renderer details.
bool binaryFile(const QString& name, QByteArray* signature) {
    if (name.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        *signature = QByteArray("PK\x03\x04", 4);
        return true;
    }
    if (name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        *signature = QByteArray("\x89PNG\r\n\x1a\n", 8);
        return true;
    }
    if (name.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        *signature = QByteArray("<svg");
        return true;
    }
    return false;
}

void checkFiles(const QString& base, const QString& script, const QString& folder, bool update) {
    for (const QString& name : tagged(script, QStringLiteral("file"))) {
        const QString path = folder + QLatin1Char('/') + name;
        ASSERT_TRUE(QFile::exists(path)) << "the script wrote no file " << name.toStdString();
        const QByteArray got = readAll(path);
        QByteArray signature;
        if (binaryFile(name, &signature)) {
            const bool svg = signature == "<svg";
            const bool ok = svg ? got.left(512).contains(signature) : got.startsWith(signature);
            EXPECT_TRUE(ok) << name.toStdString() << " does not start like such a file";
            continue;
        }
        const QString golden = base + QLatin1Char('.') + name;
        if (update) {
            QFile f(golden);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << golden.toStdString();
            f.write(got);
            continue;
        }
        ASSERT_TRUE(QFile::exists(golden)) << "no golden file " << golden.toStdString();
        const QByteArray want = readAll(golden);
        if (got != want) {
            qsizetype at = 0;
            while (at < got.size() && at < want.size() && got.at(at) == want.at(at))
                ++at;
            ADD_FAILURE() << name.toStdString() << " differs from " << golden.toStdString()
                          << " at byte " << at << " (" << got.size() << " bytes written, "
                          << want.size() << " expected)";
        }
    }
    for (const QString& name : tagged(script, QStringLiteral("nofile")))
        EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + name))
            << "the script wrote " << name.toStdString();
}

// The first differing line, or the empty text when both agree.
std::string firstDifference(const QStringList& got, const QStringList& want) {
    const qsizetype n = std::max(got.size(), want.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString g = i < got.size() ? got.at(i) : QStringLiteral("<no line>");
        const QString w = i < want.size() ? want.at(i) : QStringLiteral("<no line>");
        if (g != w)
            return QStringLiteral("line %1\n  got:  %2\n  want: %3")
                .arg(i + 1)
                .arg(g, w)
                .toStdString();
    }
    return {};
}

class Scenario : public ::testing::TestWithParam<std::string> {};

TEST_P(Scenario, MatchesGolden) {
    ensureCoreApplication();
    const QString base = scenarioDir() + QLatin1Char('/') + QString::fromStdString(GetParam());
    const QString script = base + QStringLiteral(".ks");
    ProgramFolder folder;
    for (const QString& sql : tagged(script, QStringLiteral("sql")))
        kesta::Database::openFile(folder.file(QStringLiteral("kesta.mdb"))).exec(sql);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // kesta-script picks its own offscreen screen of desk size.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder.path());
    p.start(buildDir() + QStringLiteral("/kesta-script"),
            {QStringLiteral("--folder"), folder.path(), script});
    ASSERT_TRUE(p.waitForStarted()) << p.errorString().toStdString();
    ASSERT_TRUE(p.waitForFinished(300000)) << "kesta-script did not finish";
    // The program folder is a fresh temporary folder each run: goldens name it by a word.
    QStringList out = lines(p.readAllStandardOutput());
    out.replaceInStrings(folder.path(), QStringLiteral("<program folder>"));
    const QByteArray errBytes = p.readAllStandardError();
    // Only the driver's own lines: Qt's platform notes vary between machines.
    const QStringList err =
        lines(errBytes).filter(QRegularExpression(QStringLiteral("^kesta-script: ")));
    const int want = expectedExit(script);

    if (qEnvironmentVariable("KESTA_UPDATE_GOLDEN") == QLatin1String("1")) {
        writeAll(base + QStringLiteral(".out"), out);
        if (want != 0)
            writeAll(base + QStringLiteral(".err"), err);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), want) << errBytes.toStdString();
        checkFiles(base, script, folder.path(), true);
        return;
    }

    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), want) << errBytes.toStdString();
    const QString golden = base + QStringLiteral(".out");
    ASSERT_TRUE(QFile::exists(golden)) << "no golden file " << golden.toStdString();
    const std::string diff = firstDifference(out, lines(readAll(golden)));
    EXPECT_TRUE(diff.empty()) << "standard output differs from " << golden.toStdString() << " at "
                              << diff;
    if (want != 0) {
        const std::string ediff =
            firstDifference(err, lines(readAll(base + QStringLiteral(".err"))));
        EXPECT_TRUE(ediff.empty()) << "standard error differs at " << ediff;
    }
    checkFiles(base, script, folder.path(), false);
}

INSTANTIATE_TEST_SUITE_P(Scripts, Scenario, ::testing::ValuesIn(scenarios()), [](const auto& info) {
    std::string n = info.param;
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
});

} // namespace
