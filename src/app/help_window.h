#pragma once
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QToolButton;

namespace kesta {

/// The program's own help window over the help pages in the program's folder: back, forward
/// and contents buttons and a search field over all pages above a contents list (or, while a
/// search is typed, the pages found) beside the page, and a Close button; Esc closes it too.
/// Both lists highlight the page shown.
class HelpWindow final : public QWidget {
    Q_OBJECT
public:
    HelpWindow(const QString& folder, QWidget* parent);
    /// Shows the window with the first page, the contents.
    void showContents();
    /// Shows the window with `page` ("export.html", or "tools.html#map" for a place on it).
    void showPage(const QString& page);
    QTextBrowser* browser() const { return m_browser; }
    QLineEdit* searchField() const { return m_search; }
    /// The pages the search found, as the list shows them.
    QListWidget* results() const { return m_results; }
    /// The help pages' folder.
    QString pagesFolder() const;
    /// The page shown, without the place on it ("export.html").
    QString pageShown() const;

private:
    void open(const QString& page);
    /// Highlights the entry of `list` that names the page `shown`, or none.
    void followPage(QListWidget* list, const QString& shown);
    void search(const QString& query);
    void markWords();
    QString m_folder;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QToolButton* m_home = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_found = nullptr;
    QStackedWidget* m_lists = nullptr;
    QListWidget* m_contents = nullptr;
    QListWidget* m_results = nullptr;
    QTextBrowser* m_browser = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace kesta
