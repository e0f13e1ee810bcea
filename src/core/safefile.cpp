/*
 * Replaces a file by writing a temporary file beside it and renaming that over the target.
 * SafeFile::open settles the real target and creates the temporary file, write appends through the
 * descriptor, and commit syncs, closes and renames, so the calls must come in that order. The
 * failing steps of these three go through fail, which records the reason and discards the
 * temporary file, so a later write or commit returns false with the first reason kept. The two
 * free functions run the whole sequence on a local SafeFile whose destructor cleans up after an
 * early return.
 */
#include "core/safefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesta {
namespace {

QString systemText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// Words for a refused target, used in the middle of a sentence such as "it is a folder, not a
// regular file". A link that has appeared at the target by commit time matches none of the tests
// and becomes "a special file".
QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a special file");
}

// The new content's name: hidden, beside the target (so that the rename stays on one file
// system), unique, and within the longest name a folder takes.
QString tempName(const QFileInfo& target) {
    // 62 characters, matching bounded(62). For "report.xls" the result looks like
    // "/folder/.report.xls.aB3xY9"; a name already taken is handled by the retry loop in open.
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(kChars[QRandomGenerator::global()->bounded(62)]);
    return target.absolutePath() + QStringLiteral("/.") + target.fileName().left(200) +
           QLatin1Char('.') + suffix;
}

} // namespace

// Affects the whole process, not one file. With the signal ignored, a write past the limit returns
// an error that write() passes to failErrno.
void ignoreFileSizeSignal() {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGXFSZ, &sa, nullptr);
}

SafeFile::SafeFile(QString path) : m_path(std::move(path)) {}

SafeFile::~SafeFile() {
    discard();
}

// Always returns false, so that a caller can return its result directly. discard leaves m_error
// alone, so the reason outlives the cleanup.
bool SafeFile::fail(const QString& why) {
    m_error = why;
    discard();
    return false;
}

// Takes the error number by value: the close and unlink inside discard may change errno, but the
// text has been made by then.
bool SafeFile::failErrno(int err) {
    return fail(systemText(err));
}

// May be called at any time and repeatedly: resetting the descriptor and the name makes a second
// call do nothing. After a successful commit both are already reset, so the destructor leaves the
// new file alone.
void SafeFile::discard() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.isEmpty())
        ::unlink(QFile::encodeName(m_temp).constData());
    m_temp.clear();
}

bool SafeFile::open() {
    ignoreFileSizeSignal();
    // An object opened a second time first drops the temporary file of an unfinished round, then
    // starts with no error, size or known target.
    discard();
    m_error.clear();
    m_size = 0;
    m_existed = false;
    if (m_path.isEmpty())
        return fail(QStringLiteral("no file name was given"));

    const QByteArray name = QFile::encodeName(m_path);
    m_target = m_path;
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it and hide that there is one.
    // ENOENT is not an error here: a target that does not exist yet is simply created by the
    // rename.
    if (::lstat(name.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            // Follows the entire chain of links, so the rename later replaces the final file and
            // not a link. The buffer is allocated by realpath and must be freed here.
            char* resolved = ::realpath(name.constData(), nullptr);
            if (!resolved)
                return errno == ENOENT ? fail(QStringLiteral("it is a link to a file that does "
                                                             "not exist"))
                                       : failErrno(errno);
            m_target = QFile::decodeName(resolved);
            std::free(resolved);
            // Refills st, which still described the link; the type check and the saved mode below
            // need the file's own data.
            if (::stat(QFile::encodeName(m_target).constData(), &st) != 0)
                return failErrno(errno);
            if (!S_ISREG(st.st_mode))
                return fail(QStringLiteral("it is a link to ") + kindOf(st.st_mode) +
                            QStringLiteral(", not to a regular file"));
        } else if (!S_ISREG(st.st_mode)) {
            return fail(QStringLiteral("it is ") + kindOf(st.st_mode) +
                        QStringLiteral(", not a regular file"));
        }
        // A file the user may not change stays as it is, although its folder would allow
        // replacing it.
        if (::access(QFile::encodeName(m_target).constData(), W_OK) != 0)
            return failErrno(errno);
        m_existed = true;
        // Keeps the permission bits with setuid, setgid and sticky, and drops the file type bits.
        m_mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return failErrno(errno);
    }

    const QFileInfo target(m_target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString temp = tempName(target);
        // O_EXCL makes the call fail with EEXIST if the name is taken, even by a link, so an
        // existing file is never opened. Only that error leads to another random name. The mode
        // 0666 is reduced by the umask, which is what a new file keeps; an existing target's mode
        // is applied below.
        const int fd = ::open(QFile::encodeName(temp).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_temp = temp;
            // The replaced file keeps its permissions.
            if (m_existed)
                (void)::fchmod(fd, static_cast<mode_t>(m_mode));
            return true;
        }
        if (errno != EEXIST)
            return failErrno(errno);
    }
    return failErrno(EEXIST);
}

bool SafeFile::write(QByteArrayView bytes) {
    if (m_fd < 0)
        return m_error.isEmpty() ? fail(QStringLiteral("the file is not open")) : false;
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        // A write may take only part of the data: if 4 of 10 bytes go out, the next round starts
        // at byte 4 with 6 left. An interrupted call is repeated with nothing advanced, and empty
        // input returns true without a call.
        const ssize_t n = ::write(m_fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failErrno(errno);
        }
        if (n == 0)
            return fail(QStringLiteral("the file system took no more data"));
        data += n;
        left -= n;
    }
    return true;
}

bool SafeFile::commit() {
    if (m_fd < 0)
        return m_error.isEmpty() ? fail(QStringLiteral("the file is not open")) : false;
    const QByteArray temp = QFile::encodeName(m_temp);
    struct stat mine {
    }, named{};
    // Compares the file behind the descriptor with the one now under the temporary name; inode and
    // device together identify a file. st_size is read here too, so it includes what a library
    // wrote by name.
    if (::fstat(m_fd, &mine) != 0)
        return failErrno(errno);
    // A library writing by name must have written into this very file.
    if (::lstat(temp.constData(), &named) != 0)
        return failErrno(errno);
    if (named.st_ino != mine.st_ino || named.st_dev != mine.st_dev || !S_ISREG(named.st_mode))
        return fail(QStringLiteral("the temporary file was replaced while it was written"));
    // Data a full disk or a quota refuses is often only reported here.
    if (::fsync(m_fd) != 0)
        return failErrno(errno);
    const int fd = m_fd;
    // Cleared before the close, so that a failing close does not lead discard to close the same
    // number again. m_temp is still set, so the temporary file is removed.
    m_fd = -1;
    if (::close(fd) != 0)
        return failErrno(errno);

    const QByteArray target = QFile::encodeName(m_target);
    struct stat now {};
    // The target is looked at again because it may have changed since open. A missing one is fine,
    // as the rename creates it.
    if (::lstat(target.constData(), &now) == 0 && !S_ISREG(now.st_mode))
        return fail(QStringLiteral("it is ") + kindOf(now.st_mode) +
                    QStringLiteral(", not a regular file"));
    // rename swaps the name in one step, so a reader opening the target finds either the old
    // content or the new, never a part.
    if (::rename(temp.constData(), target.constData()) != 0)
        return failErrno(errno);
    m_temp.clear();
    m_size = static_cast<qint64>(mine.st_size);

    // The rename itself is made durable with the folder.
    const int dir = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced does not fail the save, since the new content is
    // already in place under its name.
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

QString writeFileSafely(const QString& path, QByteArrayView bytes, qint64* size) {
    SafeFile f(path);
    if (!f.open() || !f.write(bytes) || !f.commit())
        return f.errorString();
    // Set only after a commit; on failure the caller's variable keeps its value.
    if (size)
        *size = f.size();
    return {};
}

QString writeFileSafelyBy(const QString& path,
                          const std::function<QString(const QString& tempPath)>& produce,
                          qint64* size) {
    SafeFile f(path);
    if (!f.open())
        return f.errorString();
    // The descriptor stays open while produce writes by name, which lets commit check that it is
    // still the same file.
    const QString why = produce(f.tempPath());
    // Success is a null string, not merely an empty one: an empty but non-null answer counts as a
    // failure, and the destructor then removes the temporary file.
    if (!why.isNull())
        return why;
    if (!f.commit())
        return f.errorString();
    if (size)
        *size = f.size();
    return {};
}

} // namespace kesta
