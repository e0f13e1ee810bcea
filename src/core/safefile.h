#pragma once
// The one way the program writes a file. A file is replaced only once its new content is
// complete and on disk: the content goes into a temporary file beside the target, every write,
// the sync and the close are checked, and a rename puts it in place. A failure leaves the
// previous file byte for byte as it was and no temporary file behind.
//
// Only regular files are replaced. A symbolic link to a regular file is written through: the
// file it points to gets the new content and the link stays, as a user who keeps a link to a
// shared file expects. Anything else (a directory, a device, a named pipe, a socket, a link to
// one of them, a link to nothing) is refused with a reason.
//
//     SafeFile f(path);
//     if (!f.open() || !f.write(bytes) || !f.commit())
//         report(f.errorString());
//
// or, for one block of bytes, `QString why = writeFileSafely(path, bytes);`.

#include <QByteArrayView>
#include <QString>
#include <functional>

namespace kesta {

class SafeFile final {
public:
    explicit SafeFile(QString path);
    /// An uncommitted new content is thrown away; the target is left as it was.
    ~SafeFile();
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    /// Checks the target and creates the temporary file. False with a reason on failure.
    bool open();
    /// Appends every byte of `bytes`, or fails (a full disk, a file size limit).
    bool write(QByteArrayView bytes);
    /// The temporary file, for a library that writes a file by its name: it may replace the
    /// content of this file (not the file itself) before `commit`.
    QString tempPath() const { return m_temp; }
    /// Syncs and closes the new content and puts it in place of the target.
    bool commit();
    /// Throws the new content away (also done by the destructor).
    void discard();

    /// Why the last step failed, in the system's words ("No space left on device").
    QString errorString() const { return m_error; }
    /// The size of the file written, once committed.
    qint64 size() const { return m_size; }
    /// The file that is replaced: the path itself, or the file a link points to.
    QString target() const { return m_target; }

private:
    bool fail(const QString& why);
    bool failErrno(int err);

    QString m_path, m_target, m_temp, m_error;
    int m_fd = -1;
    qint64 m_size = 0;
    bool m_existed = false;
    unsigned m_mode = 0;
};

/// Writes `bytes` as the whole new content of `path`. Returns the reason of a failure, or a
/// null string; `size` (when given) receives the size written.
QString writeFileSafely(const QString& path, QByteArrayView bytes, qint64* size = nullptr);

/// For a library that writes a file only by its name: `produce` writes the complete new
/// content into the temporary path it is given and returns the reason of a failure, or a
/// null string. The result is then committed as by SafeFile.
QString writeFileSafelyBy(const QString& path,
                          const std::function<QString(const QString& tempPath)>& produce,
                          qint64* size = nullptr);

/// A write beyond the process's file size limit fails with an error instead of ending the
/// process with SIGXFSZ. Both programs call this first; SafeFile calls it too.
void ignoreFileSizeSignal();

} // namespace kesta
