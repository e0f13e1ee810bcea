#pragma once
#include <QWidget>

class QListWidget;
class QTextBrowser;

namespace kesta {

/// The program's own help window over the help pages in the program's folder: a contents list
/// beside the page.
class HelpWindow final : public QWidget {
    Q_OBJECT
public:
    HelpWindow(const QString& folder, QWidget* parent);
    /// Shows the window with the first page, the contents.
    void showContents();
    QTextBrowser* browser() const { return m_browser; }
    /// The help pages' folder.
    QString pagesFolder() const;

private:
    void open(const QString& page);
    QString m_folder;
    QListWidget* m_contents = nullptr;
    QTextBrowser* m_browser = nullptr;
};

} // namespace kesta
