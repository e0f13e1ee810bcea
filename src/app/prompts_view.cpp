/*
 * Puts the questions a routine asks through the User interface to the person at the screen, as Qt
 * dialogs parented to m_parent. Messages, input boxes and the save dialog block until they are
 * answered, then reduce Qt's result to a plain value, with cancelling as one of the answers. The
 * pop-up menu instead returns at once and reports the choice later through a callback.
 */
#include "app/prompts_view.h"

#include "core/context.h"
#include "criteria/definitions.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <cstdlib>

namespace kesta {

User::Reply DialogUser::message(const QString& title, const QString& text, Buttons buttons,
                                Icon icon, Reply defaultButton) {
    QMessageBox box(m_parent);
    // The definitions have a help page of their own, found by the window's name.
    if (title.startsWith(kDefinitionTitle))
        box.setObjectName(QStringLiteral("definitions"));
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::Warning:
    case Icon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    // With a single button there is nothing to choose: defaultButton is ignored, and closing the
    // box also counts as Ok.
    if (buttons == Buttons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return Reply::Ok;
    }
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // A default other than No or Cancel, Reply::Ok included, falls to Yes.
    box.setDefaultButton(defaultButton == Reply::No       ? QMessageBox::No
                         : defaultButton == Reply::Cancel ? QMessageBox::Cancel
                                                          : QMessageBox::Yes);
    // Escape and the window's close button count as Cancel, which the switch below returns from
    // its default branch.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Reply::Yes;
    case QMessageBox::No:
        return Reply::No;
    default:
        return Reply::Cancel;
    }
}

QString DialogUser::input(const QString& title, const QString& prompt, const QString& dflt) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(m_parent, title, prompt, QLineEdit::Normal, dflt, &ok);
    // Cancelling gives a null string, so a caller testing only isEmpty() cannot tell it from an
    // empty text that was accepted.
    return ok ? text : QString();
}

std::optional<User::SaveAnswer> DialogUser::saveFile(const SaveRequest& r) {
    QFileDialog dialog(m_parent, r.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!r.folder.isEmpty())
        dialog.setDirectory(r.folder);
    dialog.setNameFilters(r.filters);
    // A name typed without an extension takes the one of the filter shown; "All Files" keeps
    // the request's own.
    auto suffixFor = [&r](const QString& filter) {
        // Matches only a pattern with one plain extension: "Text (*.txt)" gives "txt", while
        // "(*.*)" and "(*.jpg *.png)" match nothing and take the default suffix.
        static const QRegularExpression one(QStringLiteral("\\(\\*\\.(\\w+)\\)"));
        const QRegularExpressionMatch m = one.match(filter);
        return m.hasMatch() ? m.captured(1) : r.defaultSuffix;
    };
    if (r.filterIndex >= 0 && r.filterIndex < r.filters.size()) {
        dialog.selectNameFilter(r.filters.at(r.filterIndex));
        dialog.setDefaultSuffix(suffixFor(r.filters.at(r.filterIndex)));
    } else {
        dialog.setDefaultSuffix(r.defaultSuffix);
    }
    // Keeps the suffix in step when the user switches filters. The references it captures hold
    // because the dialog and the request both outlive exec().
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString& f) { dialog.setDefaultSuffix(suffixFor(f)); });
    dialog.selectFile(r.defaultName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The index is -1 when the filter selected is not one of the request's.
    return SaveAnswer{dialog.selectedFiles().first(),
                      static_cast<int>(r.filters.indexOf(dialog.selectedNameFilter()))};
}

void DialogUser::popup(const QString& menuName, const QStringList& items,
                       std::function<void(int)> chosen) {
    // popup() does not wait, so the menu lives on the heap and deletes itself on closing, and each
    // action keeps its own copy of the callback. Dismissing the menu calls nothing.
    auto* menu = new QMenu(m_parent);
    menu->setObjectName(menuName);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < items.size(); ++i) {
        QAction* a = menu->addAction(items.at(i));
        QObject::connect(a, &QAction::triggered, menu, [chosen, i] {
            if (chosen)
                chosen(i);
        });
    }
    menu->popup(QCursor::pos());
}

void DialogUser::setClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

QString DialogUser::clipboard() {
    return QGuiApplication::clipboard()->text();
}

void DialogUser::fatal(const QString& text) {
    QMessageBox::critical(m_parent, kAppTitle, text);
    // exit() does not unwind the stack, so destructors of the callers' local objects do not run.
    std::exit(1);
}

} // namespace kesta
