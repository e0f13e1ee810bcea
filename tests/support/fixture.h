#pragma once
// Shared helpers of the test suites: a temporary program folder with a copy of the database,
// and a user that answers from a queue.

#include "core/context.h"

#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <vector>

namespace kesta {
class Database;
}

namespace kesta::test {

/// Adds one row to `table` with these values, bound as parameters, in the table's column order.
void insertRow(const Database& db, const QString& table, const QVariantList& values);

/// Everything Show New Set may write: the panel boxes, every cell of the grids, the flags of
/// `trash` and `store`.
QStringList screenTexts(const MainState& st);

/// Makes the process's QCoreApplication once; it lives until the process ends.
void ensureCoreApplication();

/// The database the build made (`kesta.mdb` beside the program).
QString bundledDatabase();
QString buildDir();
QString sourceDir();

/// A fresh temporary folder holding a copy of the bundled database (or of `database`).
class ProgramFolder {
public:
    explicit ProgramFolder(const QString& database = bundledDatabase());
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

/// A user whose answers are queued in advance; every prompt is recorded.
class QueuedUser final : public User {
public:
    struct Prompt {
        QString kind; // message, question, input, file, popup
        QString title, text;
        QString answer;
        Icon icon = Icon::None;
        QString folder = {}; // file prompts: the folder the dialog proposed
    };

    /// Queues a reply: "yes", "no", "cancel", a text, a file name (its extension picks the
    /// filter) or "filter N NAME" (filter N and the name NAME).
    void answer(const QString& a) { m_answers.push_back(a); }
    std::vector<Prompt> prompts;
    QString clipboardText;
    std::function<void(int)> lastPopup;
    QStringList lastPopupItems;

    Reply message(const QString& title, const QString& text, Buttons buttons, Icon icon,
                  Reply defaultButton) override;
    QString input(const QString& title, const QString& prompt, const QString& dflt) override;
    std::optional<SaveAnswer> saveFile(const SaveRequest& request) override;
    void popup(const QString& menuName, const QStringList& items,
               std::function<void(int)> chosen) override;
    void setClipboard(const QString& text) override { clipboardText = text; }
    QString clipboard() override { return clipboardText; }
    [[noreturn]] void fatal(const QString& text) override;

private:
    QString take();
    std::deque<QString> m_answers;
};

/// A state, a queued user and a program folder, ready for routines.
struct Program {
    explicit Program(const QString& database = bundledDatabase());
    ProgramFolder folder;
    MainState st;
    QueuedUser user;
    Context ctx;
};

} // namespace kesta::test
