#pragma once
// Values as fields of the program's tab-separated texts (the export, the copies, the tables
// of figures). A field ends at a tab and a line at a carriage return or line feed, so a value
// holding one of them (a set name or a note typed that way, or stored from elsewhere) would
// move every field after it: inside a value each becomes a space. The separators the writers
// put between fields and lines are theirs, and untouched.

#include <QString>
#include <QStringList>

namespace kesta {

/// `value` as one field: each tab, carriage return and line feed in it becomes a space.
QString asField(const QString& value);
/// The values as the fields of one line, joined by tabs (no line break).
QString joinFields(const QStringList& values);

} // namespace kesta
