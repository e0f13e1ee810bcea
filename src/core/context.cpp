/*
 * Builds paths in the program's folder; a non-empty dataFolder takes over for the database alone.
 */
#include "core/context.h"

#include <QDir>

namespace kesta {

QString Context::path(const QString& name) const {
    return QDir(folder).filePath(name);
}
QString Context::databasePath() const {
    return dataFolder.isEmpty() ? path(kDatabaseName) : QDir(dataFolder).filePath(kDatabaseName);
}

} // namespace kesta
