#pragma once
// The user as kesta-script plays them: replies queued by the script, every prompt recorded,
// pop-up menus kept open until the script chooses an item or moves on, the real clipboard.

#include "core/user.h"

#include <deque>
#include <vector>

namespace kesta::script {

class ScriptUser final : public User {
public:
    struct Answer {
        enum Kind { Yes, No, Cancel, Ok, Text, File } kind;
        QString value;   // the text of `text T` or the path of `file PATH`
        int filter = -1; // `filter N PATH`: the filter chosen; -1: the one PATH's extension picks
        QString spelled() const;
    };
    struct Record {
        QString kind, title, text, buttons, icon, dflt, answer;
        QString folder = {}; // file prompts: the folder the dialog proposed
    };

    explicit ScriptUser(QString folder) : m_folder(std::move(folder)) {}

    void queue(Answer a) { m_answers.push_back(std::move(a)); }
    void dropAnswers() { m_answers.clear(); }
    /// The prompts shown since the last call.
    std::vector<Record> takeRecords();

    bool popupOpen() const { return static_cast<bool>(m_popup); }
    /// Chooses the item of the open pop-up menu captioned `item`; false when there is none.
    bool choosePopup(const QString& item);
    /// Closes the open pop-up menu, if any, without a choice.
    void closePopup();

    /// Runs before the program ends on an untrapped error (flushes the script's output).
    std::function<void(const QString&)> ending;

    Reply message(const QString& title, const QString& text, Buttons buttons, Icon icon,
                  Reply defaultButton) override;
    QString input(const QString& title, const QString& prompt, const QString& defaultText) override;
    std::optional<SaveAnswer> saveFile(const SaveRequest& request) override;
    void popup(const QString& menuName, const QStringList& items,
               std::function<void(int)> chosen) override;
    void setClipboard(const QString& text) override;
    QString clipboard() override;
    [[noreturn]] void fatal(const QString& text) override;

private:
    std::optional<Answer> take();
    void setPopupAnswer(const QString& answer);

    QString m_folder;
    std::deque<Answer> m_answers;
    std::vector<Record> m_records;
    std::function<void(int)> m_popup;
    QStringList m_popupItems;
    int m_popupRecord = -1; // index into m_records, -1 once dumped
};

/// The filter of `filters` whose pattern matches the extension of `path`, else the one for all
/// files, else `fallback`.
int filterFor(const QStringList& filters, const QString& path, int fallback);

} // namespace kesta::script
