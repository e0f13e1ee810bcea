#pragma once
// Small file systems for tests of writes that fail: a tmpfs of a few KiB mounted on a fresh
// temporary folder, in a mount namespace of this process's own (so nothing outside the test
// process sees it, and it goes away with the process whatever happens). Mounting needs root;
// where it is not permitted `mounted()` is false and `why()` says so, for a GTEST_SKIP.
// Child processes started from the test's thread (QProcess, fork) see the mounts too.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace kesta::test {

class SmallFileSystem {
public:
    explicit SmallFileSystem(int kib = 8);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

    /// Writes `bytes` into `name` (false when they do not fit).
    bool put(const QString& name, const QByteArray& bytes);
    /// Fills what space is left with the file `name`.
    void fill(const QString& name = QStringLiteral("filler"));
    /// Makes the file system read-only (root included) from now on.
    bool makeReadOnly();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};

/// The user's folders in a temporary home (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME), with or
/// without a documents folder, for the life of the object.
class TemporaryHome {
public:
    explicit TemporaryHome(bool withDocuments = true);
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;
    QString path() const { return m_dir.path(); }
    QString documents() const { return m_dir.filePath(QStringLiteral("Documents")); }

private:
    QTemporaryDir m_dir;
    std::vector<std::tuple<const char*, QByteArray, bool>> m_saved;
};

/// A folder this process cannot write into: a read-only small file system for root (who
/// writes through any permission), a folder without write permission for anyone else.
/// `ok()` is false, with `why()`, where neither can be made.
class ReadOnlyFolder {
public:
    /// `fill` puts the folder's files in place before it becomes read-only.
    explicit ReadOnlyFolder(int kib = 64, const std::function<void(const QString&)>& fill = {});
    ~ReadOnlyFolder();
    bool ok() const { return m_ok; }
    QString why() const { return m_why; }
    QString path() const;

private:
    std::unique_ptr<SmallFileSystem> m_fs;
    QTemporaryDir m_plain;
    bool m_ok = false;
    QString m_why;
};

/// The bytes of a file, or a null array when it cannot be read.
QByteArray fileBytes(const QString& path);
/// The names in `folder`, hidden ones included.
QStringList folderEntries(const QString& folder);

} // namespace kesta::test
