#include "app/datafolder.h"

#include "core/context.h"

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

} // namespace

DataFolder resolveDataFolder(const QString& programFolder, const QString& userDataHome) {
    DataFolder out{programFolder, false, {}};
    const QString shipped = QDir(programFolder).filePath(kDatabaseName);
    if (writable(programFolder) || !QFileInfo::exists(shipped) || userDataHome.isEmpty())
        return out;
    const QString target = QDir(userDataHome).filePath(QStringLiteral("electronic-kesta"));
    const QString copy = QDir(target).filePath(kDatabaseName);
    if (!QFileInfo::exists(copy)) {
        if (!QDir().mkpath(target))
            return out;
        // Copy under a temporary name first so that an interrupted copy is never used.
        const QString part = copy + QStringLiteral(".part");
        QFile::remove(part);
        if (!QFile::copy(shipped, part))
            return out;
        QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner);
        if (!QFile::rename(part, copy)) {
            QFile::remove(part);
            return out;
        }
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
