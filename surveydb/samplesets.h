#pragma once
#include <QString>

namespace kesta::surveydb {
/// Writes the stored sets the database comes with ("All Buildings" and a few samples) into the
/// table `sets` of the database at `path`, through the program's own storing routines.
void writeStoredSets(const QString& path);
} // namespace kesta::surveydb
