#include "app/help_window.h"

namespace kesta {

HelpWindow::HelpWindow(const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_folder(folder) {
    setObjectName(QStringLiteral("help"));
    setWindowTitle(QStringLiteral("Electronic KESTA Help"));
}

void HelpWindow::showContents() {
    show();
    raise();
}

} // namespace kesta
