#pragma once
// Saving a file the user names, the same way for every save dialog of the program:
//
//     User::SaveRequest r{...};                     // title, default name, filters
//     const auto chosen = askSavePath(ctx, QStringLiteral("compare"), r);
//     if (!chosen)
//         return;                                   // cancelled
//     const QString why = saveBytes(ctx, QStringLiteral("compare"), chosen->path, bytes);
//     if (!why.isNull())
//         ctx.user.message(kAppTitle, couldNotBeWritten(chosen->path, why));
//
// Where a dialog proposes to save: the folder that dialog (named by a short key such as
// "export") last saved into during this run; before that the program's folder when it is
// writable; otherwise the user's documents folder. A relative name from the dialog lies in the
// folder it proposed. Every write goes through SafeFile; a successful one tells the user
// "Saved NAME (SIZE)" in the main window's status bar, with the full path in its tip.

#include "core/context.h"

#include <QByteArrayView>
#include <functional>
#include <optional>

namespace kesta {

/// True when files can be created in `folder` by this process.
bool writableFolder(const QString& folder);
/// The user's documents folder, or their home folder when it has none.
QString documentsFolder();
/// The folder the dialog `dialog` proposes now (see above).
QString proposedFolder(const Context& ctx, const QString& dialog);

/// Shows the save dialog `request` in the folder `dialog` proposes. The answer's path is
/// absolute; nullopt when the user cancels.
std::optional<User::SaveAnswer> askSavePath(Context& ctx, const QString& dialog,
                                            User::SaveRequest request);

/// The save dialog of a table of figures: TITLE, the default name NAME (a workbook's), and the
/// choices Excel (*.xls), Text (*.txt), All Files (*.*) and Excel Workbook (*.xlsx), the last
/// chosen; a name ending in ".xlsx" is written as a workbook, every other name as tab-separated
/// text.
User::SaveRequest tableFileRequest(const QString& title, const QString& defaultName);

/// Writes `bytes` to `path`. On success remembers the folder for `dialog`, tells the user and
/// returns a null string; on failure returns the reason (and tells nothing).
QString saveBytes(Context& ctx, const QString& dialog, const QString& path, QByteArrayView bytes);
/// The same for a library that writes by file name (see writeFileSafelyBy).
QString saveBy(Context& ctx, const QString& dialog, const QString& path,
               const std::function<QString(const QString& tempPath)>& produce);

/// The message of a failed save: "The file PATH could not be written: WHY".
QString couldNotBeWritten(const QString& path, const QString& why);
/// A size for people: "512 bytes", "12.3 KB", "4.0 MB".
QString sizeText(qint64 bytes);
/// How long the confirmation of a save stays in the status bar.
inline constexpr int kSavedNoteMs = 5000;

} // namespace kesta
