/*
 * Gives tests places where writes fail: a tmpfs of limited size, a folder that refuses writes and
 * a throwaway home. The mounts depend on one process-wide step that enters a private mount
 * namespace, tried once and remembered with its reason for failing. The read-only folder uses such
 * a mount for root and plain permissions for others. Destructors undo mounts, permissions and
 * environment before the temporary folders are removed.
 */
#include "support/smallfs.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesta::test {
namespace {

// One private mount namespace for the process: mounts made in it never reach the machine.
QString privateNamespace() {
    // A static's initializer runs once, so the process unshares at most once and a failure is
    // repeated to later callers without another try. An empty string means success.
    static const QString why = []() -> QString {
        if (geteuid() != 0)
            return QStringLiteral("mounting a small file system needs root");
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("a mount namespace of our own is not permitted here (%1)")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        // A new namespace starts with the old one's propagation settings; where `/` is shared,
        // mounts would still spread back to the machine without this recursive change.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("mounts cannot be made private here (%1)")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }();
    return why;
}

} // namespace

SmallFileSystem::SmallFileSystem(int kib) {
    m_why = privateNamespace();
    if (!m_why.isEmpty())
        return;
    const QByteArray where = QFile::encodeName(m_dir.path());
    const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0755";
    if (::mount("kesta-test", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        m_why = QStringLiteral("mounting a tmpfs is not permitted here (%1)")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

SmallFileSystem::~SmallFileSystem() {
    // This body runs before `m_dir` is destroyed, so the folder is free of the mount when it is
    // removed. MNT_DETACH succeeds even while a file on it is still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool SmallFileSystem::put(const QString& name, const QByteArray& bytes) {
    const int fd = ::open(QFile::encodeName(file(name)).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // On a full file system `write` may store only part of the bytes, which counts as failure
    // here; the part written stays in the file. Empty `bytes` succeed and leave an empty file.
    const bool whole = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) ==
                       static_cast<ssize_t>(bytes.size());
    // `close` comes first in the condition so that the descriptor is released even after a short
    // write.
    return ::close(fd) == 0 && whole;
}

void SmallFileSystem::fill(const QString& name) {
    const int fd = ::open(QFile::encodeName(file(name)).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const char block[512] = {};
    // A block may be stored in part; the loop ends when `write` stores nothing or fails.
    while (::write(fd, block, sizeof block) > 0) {
    }
    // The last pages may take single bytes still.
    while (::write(fd, block, 1) > 0) {
    }
    ::close(fd);
}

bool SmallFileSystem::makeReadOnly() {
    // A remount replaces the mount's flags, so nosuid and nodev are given again. It fails while a
    // file on the mount is open for writing.
    return m_mounted && ::mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr,
                                MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

TemporaryHome::TemporaryHome(bool withDocuments) {
    // The flag beside each value tells a variable set to an empty string from one not set at all,
    // so the destructor can restore either.
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"})
        m_saved.emplace_back(v, qgetenv(v), qEnvironmentVariableIsSet(v));
    qputenv("HOME", QFile::encodeName(m_dir.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral(".config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral(".local/share"))));
    qunsetenv("XDG_DOCUMENTS_DIR");
    if (withDocuments)
        QDir(m_dir.path()).mkdir(QStringLiteral("Documents"));
}

TemporaryHome::~TemporaryHome() {
    for (const auto& [name, value, set] : m_saved) {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
}

ReadOnlyFolder::ReadOnlyFolder(int kib, const std::function<void(const QString&)>& fill) {
    if (geteuid() != 0) {
        if (fill)
            fill(m_plain.path());
        m_ok = ::chmod(QFile::encodeName(m_plain.path()).constData(), 0555) == 0;
        // Set even when `chmod` succeeded, so the reason means something only while `ok()` is
        // false.
        m_why = QStringLiteral("the folder's permissions cannot be changed");
        return;
    }
    m_fs = std::make_unique<SmallFileSystem>(kib);
    m_why = m_fs->why();
    if (!m_fs->mounted())
        return;
    if (fill)
        fill(m_fs->path());
    m_ok = m_fs->makeReadOnly();
    if (!m_ok)
        m_why = QStringLiteral("a file system cannot be made read-only here");
}

ReadOnlyFolder::~ReadOnlyFolder() {
    // Write permission must be back before `m_plain` is destroyed, or its files could not be
    // deleted.
    if (!m_fs)
        ::chmod(QFile::encodeName(m_plain.path()).constData(), 0755);
}

QString ReadOnlyFolder::path() const {
    return m_fs ? m_fs->path() : m_plain.path();
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList folderEntries(const QString& folder) {
    // Hidden adds dot files, and System adds such entries as broken links and sockets, so
    // leftovers of a failed write show up too. Sorting by name makes lists comparable.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace kesta::test
