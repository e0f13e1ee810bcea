/*
 * Carries a save from the proposed folder to the user's confirmation. askSavePath picks a starting
 * folder and makes the answer absolute; saveBytes or saveBy then writes the file, and both end in
 * the same step, which records the folder and posts a note, or clears an old one on failure. The
 * folders remembered per dialog live in the context's state, so one successful save steers that
 * dialog's next proposal.
 */
#include "core/saving.h"

#include "core/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>
#include <unistd.h>

namespace kesta {
namespace {

void saved(Context& ctx, const QString& dialog, const QString& path, qint64 size) {
    const QFileInfo info(path);
    ctx.st.saveFolders[dialog] = info.absolutePath();
    ctx.st.setNote({QStringLiteral("Saved %1 (%2)").arg(info.fileName(), sizeText(size)),
                    QDir::toNativeSeparators(info.absoluteFilePath()), kSavedNoteMs});
}

// Success is a null reason, not merely an empty one: an empty but non-null string counts as a
// failure. The reason is passed through unchanged for the caller to report.
QString finish(Context& ctx, const QString& dialog, const QString& path, const QString& why,
               qint64 size) {
    if (why.isNull()) {
        saved(ctx, dialog, path, size);
    } else if (!ctx.st.note().text.isEmpty()) {
        // A confirmation still showing must not seem to speak of this failed save.
        ctx.st.setNote({});
    }
    return why;
}

} // namespace

// Creating a file in a folder needs search permission as well as write permission, hence both W_OK
// and X_OK.
bool writableFolder(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // access() and not the permission bits: root on a read-only file system cannot write.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString documentsFolder() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The system may name a documents folder that does not exist; the home folder then stands in.
    if (!docs.isEmpty() && QFileInfo(docs).isDir())
        return QDir::cleanPath(docs);
    return QDir::homePath();
}

QString proposedFolder(const Context& ctx, const QString& dialog) {
    const auto last = ctx.st.saveFolders.find(dialog);
    // The remembered folder is tested again on each call, since it may have been removed or made
    // read-only after the last save.
    if (last != ctx.st.saveFolders.end() && writableFolder(last->second))
        return last->second;
    if (writableFolder(ctx.folder))
        return QDir::cleanPath(QDir(ctx.folder).absolutePath());
    return documentsFolder();
}

std::optional<User::SaveAnswer> askSavePath(Context& ctx, const QString& dialog,
                                            User::SaveRequest request) {
    request.folder = proposedFolder(ctx, dialog);
    std::optional<User::SaveAnswer> answer = ctx.user.saveFile(request);
    if (!answer || answer->path.isEmpty())
        return std::nullopt;
    // An absolute answer passes through absoluteFilePath unchanged; a bare "a.xlsx" is joined to
    // the proposed folder, not to the process's working directory.
    answer->path = QDir::cleanPath(QDir(request.folder).absoluteFilePath(answer->path));
    return answer;
}

QString saveBytes(Context& ctx, const QString& dialog, const QString& path, QByteArrayView bytes) {
    qint64 size = 0;
    const QString why = writeFileSafely(path, bytes, &size);
    return finish(ctx, dialog, path, why, size);
}

QString saveBy(Context& ctx, const QString& dialog, const QString& path,
               const std::function<QString(const QString& tempPath)>& produce) {
    qint64 size = 0;
    // The size comes from the committed file, as produce reports only a reason; it stays 0 unless
    // the write sets it.
    const QString why = writeFileSafelyBy(path, produce, &size);
    return finish(ctx, dialog, path, why, size);
}

User::SaveRequest tableFileRequest(const QString& title, const QString& defaultName) {
    User::SaveRequest r;
    r.title = title;
    r.defaultName = defaultName;
    r.defaultSuffix = QStringLiteral("xlsx");
    // filterIndex below counts from zero into this list, so reordering the filters means changing
    // it too.
    r.filters =
        QStringList{QStringLiteral("Excel (*.xls)"), QStringLiteral("Text (*.txt)"),
                    QStringLiteral("All Files (*.*)"), QStringLiteral("Excel Workbook (*.xlsx)")};
    // The workbook keeps what the window shows (its shading, full precision): offered first.
    r.filterIndex = 3;
    return r;
}

QString couldNotBeWritten(const QString& path, const QString& why) {
    return QStringLiteral("The file %1 could not be written: %2")
        .arg(QDir::toNativeSeparators(path), why);
}

// Rounding decides the unit: 1048524 bytes give "1023.9 KB", but 1048525 would round to 1024.0 and
// so give "1.0 MB". TB is the last unit, and larger sizes just grow in it.
QString sizeText(qint64 bytes) {
    if (bytes < 1024)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    // Move on while the rounded figure would reach the next unit ("1024.0 KB" is "1.0 MB").
    while (unit < 3 && std::round(value * 10.0) / 10.0 >= 1024.0) {
        value /= 1024.0;
        ++unit;
    }
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

} // namespace kesta
