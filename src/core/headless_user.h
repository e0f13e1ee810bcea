#pragma once
// A user for runs without a person at the desk (the database generator, benchmarks, fuzzing):
// every question is answered with one fixed reply, input boxes are cancelled, the clipboard
// is kept in memory, and an error that ends the program throws instead.

#include "core/context.h"
#include "core/user.h"

#include <functional>

namespace kesta {

class HeadlessUser final : public User {
public:
    explicit HeadlessUser(Reply answer = Reply::Yes) : m_answer(answer) {}

    /// Called with every message box that only informs (OK alone).
    std::function<void(const QString& title, const QString& text)> onMessage;

    Reply message(const QString& title, const QString& text, Buttons buttons, Icon,
                  Reply) override {
        if (buttons == Buttons::YesNoCancel)
            return m_answer;
        if (onMessage)
            onMessage(title, text);
        return Reply::Ok;
    }
    QString input(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<SaveAnswer> saveFile(const SaveRequest&) override { return std::nullopt; }
    void popup(const QString&, const QStringList&, std::function<void(int)>) override {}
    void setClipboard(const QString& text) override { m_clipboard = text; }
    QString clipboard() override { return m_clipboard; }
    [[noreturn]] void fatal(const QString& text) override { throw Error(text); }

private:
    Reply m_answer;
    QString m_clipboard;
};

} // namespace kesta
