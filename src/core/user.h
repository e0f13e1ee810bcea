#pragma once
// Everything the routines ask of the person at the desk goes through this one interface:
// the window answers with real dialogs, the scripted driver and the tests from a queue.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kesta {

class User {
public:
    enum class Buttons { Ok, YesNoCancel };
    enum class Icon { None, Warning, Exclamation, Critical, Information };
    enum class Reply { Ok, Yes, No, Cancel };

    struct SaveRequest {
        QString title;
        QString defaultName;   // "KESTADAT.xls"
        QString defaultSuffix; // "xls"
        QStringList filters;   // "Excel (*.xls)", ...
        int filterIndex = 0;
        QString folder; // where the dialog opens; a relative answer lies there
    };
    struct SaveAnswer {
        QString path;
        int filterIndex = 0;
    };

    virtual ~User() = default;

    /// A modal message box. `title` is never empty: callers pass the application title
    /// where a message names none of its own.
    virtual Reply message(const QString& title, const QString& text, Buttons buttons = Buttons::Ok,
                          Icon icon = Icon::None, Reply defaultButton = Reply::Ok) = 0;
    /// A modal input box; Cancel gives the empty text.
    virtual QString input(const QString& title, const QString& prompt,
                          const QString& defaultText) = 0;
    /// The file-save dialog; nullopt when the user cancels. The path may be relative to the
    /// request's folder.
    virtual std::optional<SaveAnswer> saveFile(const SaveRequest& request) = 0;
    /// A pop-up menu at the mouse pointer. It does not block: `chosen` runs later with the
    /// index of the item the user picks, or never.
    virtual void popup(const QString& menuName, const QStringList& items,
                       std::function<void(int)> chosen) = 0;
    virtual void setClipboard(const QString& text) = 0;
    virtual QString clipboard() = 0;
    /// An error that no routine traps: tell the user and end the program.
    [[noreturn]] virtual void fatal(const QString& text) = 0;
};

} // namespace kesta
