#pragma once
#include <QWidget>

namespace kesta {

/// The program's own help window over the help pages in the program's folder.
class HelpWindow final : public QWidget {
    Q_OBJECT
public:
    HelpWindow(const QString& folder, QWidget* parent);
    void showContents();

private:
    QString m_folder;
};

} // namespace kesta
