#include "app/help_window.h"

#include "results/results_view.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScreen>
#include <QSplitter>
#include <QTextBrowser>

namespace kesta {
namespace {

struct Page {
    const char* file;
    const char* title;
};
const Page kPages[] = {
    {"index.html", "Contents"},
    {"criteria.html", "Criteria tabs"},
    {"results.html", "Results and estimates"},
    {"sample.html", "The synthetic sample"},
    {"charts.html", "Charts"},
    {"sets.html", "Storing and listing sets"},
    {"export.html", "Export and copy"},
    {"tools.html", "Envelope, map and definitions"},
};

} // namespace

HelpWindow::HelpWindow(const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_folder(folder) {
    setObjectName(QStringLiteral("help"));
    setWindowTitle(QStringLiteral("Electronic KESTA Help"));
    // The main window's face; the pages in its regular cut, a size larger for reading.
    setFont(windowFont());

    m_contents = new QListWidget(this);
    m_contents->setObjectName(QStringLiteral("contents"));
    for (const Page& p : kPages) {
        auto* item = new QListWidgetItem(QLatin1String(p.title), m_contents);
        item->setData(Qt::UserRole, QLatin1String(p.file));
    }
    m_contents->setMinimumWidth(m_contents->sizeHintForColumn(0) + 24);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("page"));
    m_browser->setOpenExternalLinks(false);
    m_browser->setSearchPaths({pagesFolder()});
    QFont reading = windowFont();
    reading.setBold(false);
    reading.setPointSizeF(10);
    m_browser->setFont(reading);

    auto* split = new QSplitter(this);
    split->addWidget(m_contents);
    split->addWidget(m_browser);
    split->setStretchFactor(1, 1);
    split->setSizes({210, 610});
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(split);
    QSize size(820, 600);
    if (const QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size() * 0.92);
    resize(size);

    connect(m_contents, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { open(item->data(Qt::UserRole).toString()); });
    // Keep the contents list on the page shown, whether reached by the list or by a link.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        const QString name = QFileInfo(url.path()).fileName();
        for (int i = 0; i < m_contents->count(); ++i)
            if (m_contents->item(i)->data(Qt::UserRole).toString() == name) {
                const QSignalBlocker block(m_contents);
                m_contents->setCurrentRow(i);
            }
    });
}

QString HelpWindow::pagesFolder() const {
    return QDir(m_folder).filePath(QStringLiteral("help"));
}

void HelpWindow::open(const QString& page) {
    const QString path = QDir(pagesFolder()).filePath(page);
    if (QFileInfo::exists(path)) {
        m_browser->setSource(QUrl::fromLocalFile(path));
        return;
    }
    m_browser->setHtml(
        QStringLiteral("<h2>Help</h2><p>The help page %1 was not found in %2.</p>")
            .arg(page.toHtmlEscaped(), QDir::toNativeSeparators(pagesFolder()).toHtmlEscaped()));
}

void HelpWindow::showContents() {
    open(QLatin1String(kPages[0].file));
    show();
    raise();
    activateWindow();
}

} // namespace kesta
