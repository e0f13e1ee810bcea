#pragma once
// Reads records of `main` from a CSV file: a header line of column names (any letter case),
// then one record a line; fields separated by commas, quoted with double quotes when needed.

#include "writer.h"

#include <QString>
#include <functional>

namespace kesta::surveydb {

/// Hands every record of the file to `out` as a row of `main`. A malformed file throws
/// std::runtime_error naming the file, the line and the column.
void readCsv(const QString& path, const std::function<void(const Row&)>& out);

} // namespace kesta::surveydb
