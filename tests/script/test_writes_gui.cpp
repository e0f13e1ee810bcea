// The program's writes end to end, through kesta-script and the real window: a full disk, a
// file size limit, and a read-only program folder. Each failure is told, the export window
// stays open, the previous file stays as it was, and the program goes on.
#include "support/fixture.h"
#include "support/smallfs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace kesta::test;

namespace {

// A run that did not start or finish in time keeps exitCode -1 with crashed false, so the tests'
// check for exit code 0 catches it.
struct ScriptRun {
    int exitCode = -1;
    bool crashed = false;
    QString out, err;
};

// Runs `script` (one command a line) with kesta-script on the program folder `folder`.
ScriptRun runScript(const QString& folder, const QString& script, const QProcessEnvironment& env,
                    const std::function<void()>& inChild = {}) {
    // The script lives outside the program folder, which may be read-only and whose entries the
    // tests list. The directory is deleted on return, after the child has ended.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("writes.ks"));
    {
        // The inner scope closes the file, so the whole script is on disk before the child opens
        // it.
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(script.toUtf8());
    }
    QProcess p;
    QProcessEnvironment e = env;
    e.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(e);
    // The modifier runs in the child before kesta-script is executed, so what it changes there
    // does not touch the test process. It has to be set before start().
    if (inChild)
        p.setChildProcessModifier(inChild);
    p.start(buildDir() + QStringLiteral("/kesta-script"),
            {QStringLiteral("--folder"), folder, file});
    ScriptRun r;
    if (!p.waitForStarted() || !p.waitForFinished(120000))
        return r;
    // Exit codes mean something only after a normal exit, so the tests look at crashed first.
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Stands for an earlier export; finding exactly these bytes afterwards shows that a failed write
// did not truncate or replace the file.
const QByteArray kOld = "the previous export\n";

// The answer is queued before the export button is pressed, because the press raises the file
// dialog that takes it. Each call prints two lines: the messages, then the state.
QString exportTo(const QString& answer) {
    return QStringLiteral("menu \"Export Set &Data\"\n") + answer +
           QStringLiteral("\npress setupexport export\ndump messages\ndump state\n");
}

TEST(Writes, FullDiskIsToldAndTheWindowAndTheFileStay) {
    ensureCoreApplication();
    SmallFileSystem fs(8);
    // Where such a file system cannot be mounted the test is skipped, not failed.
    if (!fs.mounted())
        GTEST_SKIP() << fs.why().toStdString();
    // Both old files must be written before fill(), which leaves no room for them.
    ASSERT_TRUE(fs.put(QStringLiteral("keep.xls"), kOld));
    ASSERT_TRUE(fs.put(QStringLiteral("keep.xlsx"), kOld));
    fs.fill();
    // Listed after filling, so that whatever fill() adds is part of the comparison and a leftover
    // temporary file would show up at the end.
    const QStringList before = folderEntries(fs.path());
    ProgramFolder program;

    const QString text = fs.file(QStringLiteral("keep.xls"));
    const QString book = fs.file(QStringLiteral("keep.xlsx"));
    // The second export names filter 0 explicitly, so its .xlsx extension does not pick the
    // filter.
    const ScriptRun r = runScript(program.path(),
                                  exportTo(QStringLiteral("answer file ") + text) +
                                      exportTo(QStringLiteral("answer filter 0 ") + book),
                                  QProcessEnvironment::systemEnvironment());
    ASSERT_FALSE(r.crashed) << r.err.toStdString();
    // A failed export is reported as a message in the program, so the script still runs to its end
    // and exits with 0.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
    // Each export owns a pair of lines: 0 and 1 for the first, 2 and 3 for the second. The number
    // here is the messages line, and the one after it is the state.
    for (const auto& [line, path] : {std::pair{0, text}, std::pair{2, book}}) {
        EXPECT_TRUE(lines[line].contains(QStringLiteral("\"text\":\"The file %1 could not be "
                                                        "written: No space left on device\"")
                                             .arg(path)))
            << lines[line].toStdString();
        // The export window must still be listed as open, so that the user can try another place.
        EXPECT_TRUE(lines[line + 1].contains(QStringLiteral("\"windows\":[\"setupexport\"]")))
            << lines[line + 1].toStdString();
    }
    EXPECT_EQ(fileBytes(text), kOld);
    EXPECT_EQ(fileBytes(book), kOld);
    EXPECT_EQ(folderEntries(fs.path()), before);
}

TEST(Writes, FileSizeLimitIsAFailureAndNotTheEndOfTheProgram) {
    ensureCoreApplication();
    ProgramFolder program;
    const QString keep = program.file(QStringLiteral("keep.xls"));
    {
        QFile f(keep);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOld);
    }
    // Below the export's size (the criteria alone are some 600 bytes), above what the program
    // writes elsewhere while it starts.
    const ScriptRun r = runScript(program.path(),
                                  exportTo(QStringLiteral("answer file keep.xls")) +
                                      QStringLiteral("dump sql short\n"),
                                  QProcessEnvironment::systemEnvironment(), [] {
                                      // Both the soft and the hard limit are 400 bytes. By
                                      // default, crossing it sends the process SIGXFSZ, which ends
                                      // it; if that signal is ignored, the write fails with "File
                                      // too large" instead.
                                      const rlimit limit{400, 400};
                                      setrlimit(RLIMIT_FSIZE, &limit);
                                  });
    // Ending by SIGXFSZ would show up here as a crash, so this is the check that the limit becomes
    // an ordinary write error.
    ASSERT_FALSE(r.crashed) << "kesta-script ended by a signal: " << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // Two lines come from the export and one from the SQL dump after it.
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("could not be written: File too large")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"windows\":[\"setupexport\"]")));
    EXPECT_EQ(lines[2], QStringLiteral("{\"sql\":\"WHERE ()\"}")); // and the program goes on
    EXPECT_EQ(fileBytes(keep), kOld);
    QStringList entries = folderEntries(program.path());
    // No partly written or temporary file may remain beside the old export and the database.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("keep.xls"), QStringLiteral("kesta.mdb")}));
}

TEST(Writes, ReadOnlyProgramFolderSavesInTheDocumentsFolder) {
    ensureCoreApplication();
    const QString database = bundledDatabase();
    // The database is copied in from this callback, which is handed the directory to fill, as
    // nothing can be added once the folder is read-only.
    ReadOnlyFolder ro(4096, [&](const QString& dir) {
        QFile::copy(database, dir + QStringLiteral("/kesta.mdb"));
    });
    if (!ro.ok())
        GTEST_SKIP() << "no read-only folder can be made here: " << ro.why().toStdString();
    // The callback ignores the result of the copy, so its success is checked here before the
    // program depends on it.
    ASSERT_TRUE(QFile::exists(ro.path() + QStringLiteral("/kesta.mdb")));
    // Created before the environment is read for the run below, so that changes it makes to this
    // process's environment reach the child.
    TemporaryHome home;
    const QString docs = home.documents();

    // Three save dialogs appear: the export answered with ok, a chart dialog with nothing queued,
    // and a second one that takes chart.svg.
    const ScriptRun r = runScript(ro.path(),
                                  exportTo(QStringLiteral("answer ok")) +
                                      QStringLiteral("menu \"Save Chart &Image...\"\n"
                                                     "answer file chart.svg\n"
                                                     "menu \"Save Chart &Image...\"\n"
                                                     "dump messages\n"),
                                  QProcessEnvironment::systemEnvironment());
    ASSERT_FALSE(r.crashed) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // The export prints two lines and the final dump one; the chart commands print nothing
    // themselves.
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    const QString folder = QStringLiteral("\"folder\":\"%1\"").arg(docs);
    // Answering ok accepts the proposed name, and the dialog already points to the documents
    // folder instead of the program folder.
    EXPECT_TRUE(lines[0].contains(
        QStringLiteral("\"default\":\"KESTADAT.xls\",\"answer\":\"ok\",") + folder))
        << lines[0].toStdString();
    // After a successful export the window closes, unlike in the two failing cases above.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"windows\":[]"))) << lines[1].toStdString();
    // The first chart dialog had no answer: cancelled; the second saved a bare name there too.
    EXPECT_EQ(lines[2].count(folder), 2) << lines[2].toStdString();
    // The .xls export is checked by its opening text, as this file begins with a plain note.
    EXPECT_TRUE(fileBytes(docs + QStringLiteral("/KESTADAT.xls")).startsWith("Export Note: "));
    EXPECT_TRUE(fileBytes(docs + QStringLiteral("/chart.svg")).contains("<svg"));
    // The read-only folder must still hold nothing but the database.
    EXPECT_EQ(folderEntries(ro.path()), QStringList{QStringLiteral("kesta.mdb")});
}

} // namespace
