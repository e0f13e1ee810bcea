// The checked writer: what it replaces and what it refuses, a full disk, a file size limit,
// and writers that write by name. After every failure the previous file is byte for byte as
// it was and no temporary file is left.
#include "core/safefile.h"

#include "support/smallfs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kesta;
using namespace kesta::test;

namespace {

const QByteArray kOld = "previous content\n";
const QByteArray kNew = QByteArray("new content\t") + QByteArray(3000, 'x');

void put(const QString& path, const QByteArray& bytes, mode_t mode = 0644) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

mode_t modeOf(const QString& path, bool followLink = true) {
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    if ((followLink ? ::stat(p.constData(), &st) : ::lstat(p.constData(), &st)) != 0)
        return 0;
    return st.st_mode;
}

// ---- what is replaced and what is refused ----

struct TargetCase {
    const char* name;
    // Makes the target `path` in `dir`; returns false to skip (cannot be made here).
    bool (*make)(const QString& dir, const QString& path);
    const char* reason;  // a part of the reason of the refusal; nullptr: written
    const char* written; // where the new content lands, relative to dir (written cases)
};

bool makeNothing(const QString&, const QString&) {
    return true;
}
bool makeRegular(const QString&, const QString& path) {
    put(path, kOld, 0640);
    return true;
}
bool makeLinkToRegular(const QString& dir, const QString& path) {
    put(dir + QStringLiteral("/real.xls"), kOld, 0640);
    return QFile::link(QStringLiteral("real.xls"), path);
}
bool makeLinkToDevNull(const QString&, const QString& path) {
    return QFile::link(QStringLiteral("/dev/null"), path);
}
bool makeDevice(const QString&, const QString& path) {
    // The null device's numbers; needs root.
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}
bool makeFifo(const QString&, const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}
bool makeFolder(const QString&, const QString& path) {
    return QDir().mkdir(path);
}
bool makeLinkToFolder(const QString& dir, const QString& path) {
    return QDir().mkdir(dir + QStringLiteral("/sub")) && QFile::link(QStringLiteral("sub"), path);
}
bool makeDanglingLink(const QString&, const QString& path) {
    return QFile::link(QStringLiteral("nowhere.xls"), path);
}
bool makeLinkToFifo(const QString& dir, const QString& path) {
    return makeFifo(dir, dir + QStringLiteral("/pipe")) &&
           QFile::link(QStringLiteral("pipe"), path);
}

const TargetCase kTargets[] = {
    {"new_file", makeNothing, nullptr, "out.xls"},
    {"regular_file", makeRegular, nullptr, "out.xls"},
    {"link_to_regular_file_writes_through", makeLinkToRegular, nullptr, "real.xls"},
    {"link_to_dev_null", makeLinkToDevNull, "it is a link to a device, not to a regular file",
     nullptr},
    {"device_node", makeDevice, "it is a device, not a regular file", nullptr},
    {"named_pipe", makeFifo, "it is a named pipe, not a regular file", nullptr},
    {"folder", makeFolder, "it is a folder, not a regular file", nullptr},
    {"link_to_folder", makeLinkToFolder, "it is a link to a folder", nullptr},
    {"link_to_named_pipe", makeLinkToFifo, "it is a link to a named pipe", nullptr},
    {"dangling_link", makeDanglingLink, "it is a link to a file that does not exist", nullptr},
};

class Target : public ::testing::TestWithParam<TargetCase> {};

TEST_P(Target, ReplacedOrRefused) {
    const TargetCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.xls"));
    if (!c.make(dir.path(), path))
        GTEST_SKIP() << "this target cannot be made here (mknod needs root)";
    const QStringList before = folderEntries(dir.path());
    const mode_t kindBefore = modeOf(path, false);

    qint64 size = -1;
    const QString why = writeFileSafely(path, kNew, &size);

    if (!c.reason) {
        EXPECT_TRUE(why.isNull()) << why.toStdString();
        const QString landed = dir.filePath(QLatin1String(c.written));
        EXPECT_EQ(fileBytes(landed), kNew);
        EXPECT_EQ(size, kNew.size());
        // A replaced file keeps its permissions; a link stays a link to the same file.
        if (kindBefore != 0) {
            EXPECT_EQ(modeOf(landed) & 07777, 0640u);
        }
        if (S_ISLNK(kindBefore)) {
            EXPECT_TRUE(S_ISLNK(modeOf(path, false)));
            EXPECT_EQ(QFile::symLinkTarget(path), landed);
        }
        QStringList after = before;
        if (!after.contains(QStringLiteral("out.xls")))
            after = QStringList{QStringLiteral("out.xls")};
        EXPECT_EQ(folderEntries(dir.path()), after);
        return;
    }
    EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
    EXPECT_EQ(size, -1);
    // Nothing was touched: the same entries, the target of the same kind.
    EXPECT_EQ(folderEntries(dir.path()), before);
    EXPECT_EQ(modeOf(path, false) & S_IFMT, kindBefore & S_IFMT);
    EXPECT_TRUE(S_ISCHR(modeOf(QStringLiteral("/dev/null"))));
}

INSTANTIATE_TEST_SUITE_P(Cases, Target, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SafeFile, FolderProblemsAreReportedInTheSystemsWords) {
    QTemporaryDir dir;
    put(dir.filePath(QStringLiteral("plain")), kOld);
    EXPECT_EQ(writeFileSafely(dir.filePath(QStringLiteral("plain/out.xls")), kNew),
              QStringLiteral("Not a directory"));
    EXPECT_EQ(writeFileSafely(dir.filePath(QStringLiteral("missing/out.xls")), kNew),
              QStringLiteral("No such file or directory"));
    EXPECT_FALSE(writeFileSafely(QString(), kNew).isNull());
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("plain")});
}

// A file the user may not change stays, although its folder would let it be replaced.
TEST(SafeFile, ReadOnlyFileOfAnotherUserIsNotReplaced) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xls"));
    put(path, kOld, 0444);
    if (geteuid() == 0) {
        // Root may change any file: ask as an ordinary user in a child process.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            _exit(writeFileSafely(path, kNew) == QStringLiteral("Permission denied") ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
        EXPECT_EQ(writeFileSafely(path, kNew), QStringLiteral("Permission denied"));
    }
    EXPECT_EQ(fileBytes(path), kOld);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("out.xls")});
}

// ---- a full disk ----

TEST(SafeFile, FullDiskKeepsThePreviousFile) {
    SmallFileSystem fs(8);
    if (!fs.mounted())
        GTEST_SKIP() << fs.why().toStdString();
    ASSERT_TRUE(fs.put(QStringLiteral("keep.xls"), kOld));
    fs.fill();
    const QStringList before = folderEntries(fs.path());

    const QString why = writeFileSafely(fs.file(QStringLiteral("keep.xls")), kNew);
    EXPECT_EQ(why, QStringLiteral("No space left on device"));
    EXPECT_EQ(fileBytes(fs.file(QStringLiteral("keep.xls"))), kOld);
    EXPECT_EQ(folderEntries(fs.path()), before);
}

TEST(SafeFile, ContentLargerThanTheDiskFailsPartWay) {
    SmallFileSystem fs(8);
    if (!fs.mounted())
        GTEST_SKIP() << fs.why().toStdString();
    ASSERT_TRUE(fs.put(QStringLiteral("keep.xls"), kOld));
    // Some of it is written before the disk is full; none of it may count.
    SafeFile f(fs.file(QStringLiteral("keep.xls")));
    ASSERT_TRUE(f.open()) << f.errorString().toStdString();
    EXPECT_TRUE(f.write(QByteArray(2000, 'a')));
    EXPECT_FALSE(f.write(QByteArray(20000, 'b')));
    EXPECT_EQ(f.errorString(), QStringLiteral("No space left on device"));
    EXPECT_FALSE(f.commit());
    EXPECT_EQ(fileBytes(fs.file(QStringLiteral("keep.xls"))), kOld);
    EXPECT_EQ(folderEntries(fs.path()), QStringList{QStringLiteral("keep.xls")});
}

// ---- a file size limit ----

TEST(SafeFile, FileSizeLimitIsAFailureNotTheEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.xls"));
    put(path, kOld);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipe[0]);
        // The signal is left at its default: the writer itself must keep the process alive.
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{1000, 1000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(3);
        const QByteArray why = writeFileSafely(path, kNew).toUtf8();
        (void)!::write(pipe[1], why.constData(), static_cast<size_t>(why.size()));
        _exit(0);
    }
    ::close(pipe[1]);
    char buf[256] = {};
    const ssize_t n = ::read(pipe[0], buf, sizeof buf - 1);
    ::close(pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(QString::fromUtf8(buf, n > 0 ? n : 0), QStringLiteral("File too large"));
    EXPECT_EQ(fileBytes(path), kOld);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("keep.xls")});
}

// ---- writers that write by name ----

TEST(SafeFile, WriterByNameCommitsWhatItWroteOrNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    put(path, kOld);
    auto byName = [](const QByteArray& bytes, const QString& why) {
        return [bytes, why](const QString& temp) {
            QFile f(temp); // truncates the temporary file, as a library's fopen does
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return QStringLiteral("cannot open");
            f.write(bytes);
            return why;
        };
    };

    // The library's own failure: the temporary goes, the old file stays.
    EXPECT_EQ(writeFileSafelyBy(path, byName("half", QStringLiteral("zip failed"))),
              QStringLiteral("zip failed"));
    EXPECT_EQ(fileBytes(path), kOld);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("book.xlsx")});

    // A library that puts another file under the temporary name is not trusted.
    const QString swapped = writeFileSafelyBy(path, [&](const QString& temp) {
        QFile::remove(temp);
        put(temp, "other");
        return QString();
    });
    EXPECT_TRUE(swapped.contains(QStringLiteral("replaced"))) << swapped.toStdString();
    EXPECT_EQ(fileBytes(path), kOld);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("book.xlsx")});

    qint64 size = 0;
    EXPECT_TRUE(writeFileSafelyBy(path, byName(kNew, QString()), &size).isNull());
    EXPECT_EQ(fileBytes(path), kNew);
    EXPECT_EQ(size, kNew.size());
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("book.xlsx")});
}

TEST(SafeFile, UncommittedContentIsThrownAway) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.xls"));
    put(path, kOld);
    {
        SafeFile f(path);
        ASSERT_TRUE(f.open());
        ASSERT_TRUE(f.write(kNew));
        EXPECT_EQ(folderEntries(dir.path()).size(), 2); // the temporary beside the target
    }
    EXPECT_EQ(fileBytes(path), kOld);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("keep.xls")});
}

} // namespace
