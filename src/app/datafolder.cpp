/*
 * Decides which folder's database the program uses. The program's own folder is kept if it can be
 * written to; otherwise the database is copied block by block into the user's data folder, unless
 * a copy is already there. When a step of that fails, the answer falls back to the program's
 * folder with no note.
 */
#include "app/datafolder.h"

#include "core/context.h"
#include "core/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kesta {
namespace {

bool writable(const QString& folder) {
    const QFileInfo dir(folder);
    const QFileInfo db(QDir(folder).filePath(kDatabaseName));
    // SQLite needs to write its journal beside the database as well as the file itself.
    return dir.isDir() && dir.isWritable() && (!db.exists() || db.isWritable());
}

// Copies in blocks of 1 MiB, so memory use does not grow with the file. A failed read or write
// returns before commit().
bool copyFile(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    SafeFile out(to);
    if (!out.open())
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!out.write(QByteArrayView(block.constData(), n)))
            return false;
    }
    return out.commit();
}

} // namespace

DataFolder resolveDataFolder(const QString& programFolder, const QString& userDataHome) {
    DataFolder out{programFolder, false, {}};
    const QString shipped = QDir(programFolder).filePath(kDatabaseName);
    // Without a shipped database there is nothing to copy, and without a data home nowhere to put
    // it.
    if (writable(programFolder) || !QFileInfo::exists(shipped) || userDataHome.isEmpty())
        return out;
    const QString target = QDir(userDataHome).filePath(QStringLiteral("electronic-kesta"));
    const QString copy = QDir(target).filePath(kDatabaseName);
    // A copy already there is left untouched, since it holds the user's stored sets.
    if (!QFileInfo::exists(copy)) {
        if (!QDir().mkpath(target))
            return out;
        // Through the checked writer: a copy cut short (a full disk) is never used.
        if (!copyFile(shipped, copy))
            return out;
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    }
    out.path = target;
    out.copied = true;
    out.note =
        QStringLiteral("Your stored sets are kept in %1.").arg(QDir::toNativeSeparators(copy));
    return out;
}

DataFolder resolveDataFolder(const QString& programFolder) {
    return resolveDataFolder(programFolder,
                             QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

} // namespace kesta
