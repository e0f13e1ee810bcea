/*
 * Checks which folder resolveDataFolder picks for the database, given a program folder and a home
 * folder: the program's own when it is writable, a copy under the home when it is not, and the
 * program's again when the copy does not fit. Each test builds its folders, resolves them, and
 * compares the returned path, the `copied` flag and the files' bytes.
 */
#include "app/datafolder.h"

#include "support/smallfs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kesta;

namespace {

// The bytes are on disk on return, since the QFile closes as it goes out of scope. A failed
// ASSERT_TRUE leaves only this helper, so the caller runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An unreadable file reads as empty, which differs from the contents expected here, so a missing
// copy fails the comparison.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(DataFolder, WritableProgramFolderIsUsedAsItIs) {
    QTemporaryDir program, home;
    writeFile(program.filePath(QStringLiteral("kesta.mdb")), "db");
    const DataFolder d = resolveDataFolder(program.path(), home.path());
    EXPECT_EQ(d.path, program.path());
    EXPECT_FALSE(d.copied);
    EXPECT_TRUE(d.note.isEmpty());
}

// Returns what went wrong, or the empty text.
std::string copiedOnceAndKept(const QString& program, const QString& home) {
    const DataFolder first = resolveDataFolder(program, home);
    if (!first.copied)
        return "the database was not copied";
    const QString copy = QDir(first.path).filePath(QStringLiteral("kesta.mdb"));
    if (readFile(copy) != "shipped")
        return "the copy differs from the shipped database";
    if (!first.note.contains(copy))
        return "the note does not name the copy";
    // The user's copy holds their stored sets: a second start keeps it as it is.
    writeFile(copy, "stored sets");
    // The write above also needs the copy to be writable although the shipped file is not: had it
    // failed, the copy would still read "shipped" and the check below would report it.
    const DataFolder second = resolveDataFolder(program, home);
    if (second.path != first.path || readFile(copy) != "stored sets")
        return "the second start did not keep the user's copy";
    return {};
}

TEST(DataFolder, ReadOnlyProgramFolderIsCopiedOnceAndKept) {
    QTemporaryDir program, home;
    writeFile(program.filePath(QStringLiteral("kesta.mdb")), "shipped");
    QFile::setPermissions(program.filePath(QStringLiteral("kesta.mdb")),
                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Comes after the database is written, since no file can be created once the folder has lost
    // its write permission. Read and execute for others let the child's user in.
    QFile::setPermissions(program.path(),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    if (geteuid() != 0) {
        EXPECT_EQ(copiedOnceAndKept(program.path(), home.path()), "");
    } else {
        // Root writes anywhere: check as an ordinary user in a child process.
        QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::WriteOther |
                                               QFile::ExeOther);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The group changes first: once setuid has given up root, setgid would be refused.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            const std::string why = copiedOnceAndKept(program.path(), home.path());
            if (!why.empty())
                fprintf(stderr, "%s\n", why.c_str());
            // _exit skips destructors and exit handlers, so the child does not remove the
            // temporary folders the parent still uses. The result travels as the exit code: 0 for
            // success, 1 for a failed check, 3 when the user could not be changed.
            _exit(why.empty() ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal has no exit code to read, so this comes first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // Gives the owner write permission back so that QTemporaryDir can delete the folder's
    // contents.
    QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A copy that does not fit the user's disk is never used: the program stays with the shipped
// database and leaves no part of a copy behind to be taken for a whole one later.
TEST(DataFolder, CopyCutShortByAFullDiskIsNotUsed) {
    const QByteArray shipped(64 * 1024, 'd');
    test::ReadOnlyFolder program(
        256, [&](const QString& dir) { writeFile(dir + QStringLiteral("/kesta.mdb"), shipped); });
    if (!program.ok())
        GTEST_SKIP() << "no read-only folder can be made here: " << program.why().toStdString();
    test::SmallFileSystem home(16);
    if (!home.mounted())
        GTEST_SKIP() << home.why().toStdString();
    const DataFolder d = resolveDataFolder(program.path(), home.path());
    EXPECT_FALSE(d.copied);
    EXPECT_EQ(d.path, program.path());
    EXPECT_TRUE(test::folderEntries(home.path() + QStringLiteral("/electronic-kesta")).isEmpty());
    EXPECT_EQ(readFile(program.path() + QStringLiteral("/kesta.mdb")), shipped);
}

} // namespace
