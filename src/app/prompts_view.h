#pragma once
// The user as the window meets them: real message boxes, input boxes, file dialogs, pop-up
// menus and the system clipboard.

#include "core/user.h"

class QWidget;

namespace kesta {

class DialogUser final : public User {
public:
    explicit DialogUser(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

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
    QWidget* m_parent;
};

} // namespace kesta
