#pragma once
#include <QString>

namespace kesta {

/// Where the program keeps its database. An installed program's folder may be read-only:
/// then the database is copied once into the user's data folder and used from there, so that
/// stored sets survive upgrades and nothing needs root.
struct DataFolder {
    QString path;        // the folder holding the kesta.mdb in use
    bool copied = false; // the copy in the user's data folder is in use
    QString note;        // one sentence telling the user where the data lives
};

/// `programFolder` holds the kesta.mdb that comes with the program; `userDataHome` is the
/// user's data folder (XDG data home) to fall back to.
DataFolder resolveDataFolder(const QString& programFolder, const QString& userDataHome);
/// The same with the user's real data home.
DataFolder resolveDataFolder(const QString& programFolder);

} // namespace kesta
