/*
 * Shows local HTML pages in a text browser, beside a list that is either the table of contents or
 * the hits of the current search. Clicks in the lists, the home button and outside requests all go
 * through open(), which turns a page name into a file URL for the browser. The browser's
 * sourceChanged signal then brings both lists and the word marks into line, so links and history
 * steps need no code of their own. The text in the search field is shared state: it decides which
 * list is in front and which words are marked.
 */
#include "app/help_window.h"

#include "app/helppages.h"
#include "core/escape_view.h"
#include "core/look_view.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kesta {

HelpWindow::HelpWindow(const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_folder(folder) {
    setObjectName(QStringLiteral("help"));
    setWindowTitle(QStringLiteral("Electronic KESTA Help"));
    // The main window's face; the pages in its regular cut, a size larger for reading.
    setFont(windowFont());
    closeOnEscape(this);

    // Makes one flat button for the top bar; the bar below sets the order in which they appear.
    auto button = [this](const char* name, const char* text, QStyle::StandardPixmap icon,
                         const char* tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(QLatin1String(text));
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setToolTip(QLatin1String(tip));
        b->setAutoRaise(true);
        return b;
    };
    m_back = button("back", "Back", QStyle::SP_ArrowBack, "The page shown before (Alt+Left)");
    m_forward =
        button("forward", "Forward", QStyle::SP_ArrowForward, "The next page again (Alt+Right)");
    m_home = button("home", "Contents", QStyle::SP_DirHomeIcon, "The contents page");
    m_back->setShortcut(QKeySequence::Back);
    m_forward->setShortcut(QKeySequence::Forward);
    // There is no history yet; the browser's backwardAvailable and forwardAvailable signals,
    // connected below, switch both buttons from here on.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search all pages"));
    m_search->setClearButtonEnabled(true);
    // Measured in the field's own font, so the room for about 28 letters holds at any font size.
    m_search->setMinimumWidth(m_search->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 28);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    for (QToolButton* b : {m_back, m_forward, m_home})
        bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(m_search);

    m_contents = new QListWidget(this);
    m_contents->setObjectName(QStringLiteral("contents"));
    for (const HelpPage& p : helpPages()) {
        auto* item = new QListWidgetItem(p.title, m_contents);
        // The file name travels with the entry: open() takes it from here and followPage()
        // compares against it, so the title can change freely.
        item->setData(Qt::UserRole, p.file);
    }
    m_results = new QListWidget(this);
    m_results->setObjectName(QStringLiteral("found"));
    m_results->setWordWrap(true);
    m_found = new QLabel(this);
    m_found->setObjectName(QStringLiteral("foundcount"));
    m_found->setWordWrap(true);
    auto* resultsPage = new QWidget(this);
    auto* rl = new QVBoxLayout(resultsPage);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(2);
    rl->addWidget(m_found);
    rl->addWidget(m_results, 1);
    m_lists = new QStackedWidget(this);
    // The order matters: search() picks the contents as index 0 and the results as index 1.
    m_lists->addWidget(m_contents);
    m_lists->addWidget(resultsPage);
    // The contents must be filled by now, as the width is taken from its entries.
    m_lists->setMinimumWidth(m_contents->sizeHintForColumn(0) + 24);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("page"));
    m_browser->setOpenExternalLinks(false);
    // Lets relative names in the pages, such as images, be found in the help folder.
    m_browser->setSearchPaths({pagesFolder()});
    QFont reading = windowFont();
    reading.setBold(false);
    reading.setPointSizeF(10);
    m_browser->setFont(reading);

    auto* split = new QSplitter(this);
    split->addWidget(m_lists);
    split->addWidget(m_browser);
    // Index 1 is the browser, so a wider window gives its extra width to the page and not to the
    // lists.
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    split->setSizes({220, 640});
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("close"));
    m_close->setToolTip(QStringLiteral("Close the help (Esc)"));
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(0, 0, 0, 0);
    foot->addStretch(1);
    foot->addWidget(m_close);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(4);
    lay->addLayout(bar);
    lay->addWidget(split, 1);
    lay->addLayout(foot);
    // Taller on a taller desk: more of a page at once.
    QSize size(880, 620);
    // The height grows to 82% of the free desk, then both sides are capped at 92% of it. With 1920
    // x 1040 free the window is 880 x 852; with 800 x 600 free it is cut down to 736 x 552.
    if (const QScreen* s = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QSize avail = s->availableGeometry().size();
        size.setHeight(std::max(size.height(), int(avail.height() * 0.82)));
        size = size.boundedTo(avail * 0.92);
    }
    resize(size);

    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_home, &QToolButton::clicked, this, [this] { open(helpPages().constFirst().file); });
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    connect(m_contents, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { open(item->data(Qt::UserRole).toString()); });
    connect(m_results, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { open(item->data(Qt::UserRole).toString()); });
    // Activation covers the keyboard, so a hit chosen with the arrow keys opens on Enter.
    connect(m_results, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { open(item->data(Qt::UserRole).toString()); });
    connect(m_search, &QLineEdit::textChanged, this, &HelpWindow::search);
    // Enter in the field opens the first hit, which is the page with the most occurrences, as
    // searchHelp() sorts them that way.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (m_results->count() > 0)
            open(m_results->item(0)->data(Qt::UserRole).toString());
    });
    // Both lists keep to the page shown, however it was reached (a list, a link, Back,
    // Forward, F1), and the words searched for are marked on every page opened.
    // The browser tells of a new page before source() has it.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        // The path of a URL leaves out the fragment, so tools.html#map highlights the entry for
        // tools.html.
        const QString page = QFileInfo(url.path()).fileName();
        followPage(m_contents, page);
        followPage(m_results, page);
        // The marks are cursors into the text of one page, so they have to be found afresh for the
        // next.
        markWords();
    });
}

QString HelpWindow::pagesFolder() const {
    return QDir(m_folder).filePath(QStringLiteral("help"));
}

// Gives an empty name while the browser has no source yet.
QString HelpWindow::pageShown() const {
    return QFileInfo(m_browser->source().path()).fileName();
}

// Takes the first entry whose stored file name equals the one given. An empty name matches no
// entry and so clears the highlight, which open() relies on for a missing page.
void HelpWindow::followPage(QListWidget* list, const QString& shown) {
    int row = -1;
    for (int i = 0; i < list->count() && row < 0; ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == shown)
            row = i;
    // A page the list does not hold leaves nothing highlighted, rather than the page before.
    const QSignalBlocker block(list);
    if (row < 0) {
        list->clearSelection();
        list->setCurrentRow(-1);
        return;
    }
    list->setCurrentRow(row);
    list->scrollToItem(list->item(row));
}

void HelpWindow::open(const QString& page) {
    // In "tools.html#map" the mark is at index 10, which gives the file "tools.html" and the
    // fragment "map". The two are split because the check for the file on disk must not see the
    // fragment.
    const qsizetype hash = page.indexOf(QLatin1Char('#'));
    const QString file = hash < 0 ? page : page.left(hash);
    const QString path = QDir(pagesFolder()).filePath(file);
    if (QFileInfo::exists(path)) {
        QUrl url = QUrl::fromLocalFile(path);
        if (hash >= 0)
            url.setFragment(page.mid(hash + 1));
        // The highlights need no call here, since the change of source triggers them.
        m_browser->setSource(url);
        return;
    }
    // setHtml() does not emit sourceChanged, so the highlights of the page before have to be taken
    // away by hand.
    followPage(m_contents, QString());
    followPage(m_results, QString());
    // Name and folder are escaped because they are put into markup. Both go into one arg() call,
    // so a "%2" inside the file name is not taken for a placeholder.
    m_browser->setHtml(
        QStringLiteral("<h2>Help</h2><p>The help page %1 was not found in %2.</p>")
            .arg(file.toHtmlEscaped(), QDir::toNativeSeparators(pagesFolder()).toHtmlEscaped()));
}

// Runs at each change of the field and rebuilds the hits from scratch. The page in the browser
// stays as it is until a hit is opened.
void HelpWindow::search(const QString& query) {
    if (query.trimmed().isEmpty()) {
        m_lists->setCurrentIndex(0);
        // With no words left this removes the marks of the last search.
        markWords();
        return;
    }
    m_results->clear();
    const QList<HelpHit> hits = searchHelp(pagesFolder(), query);
    for (const HelpHit& h : hits) {
        auto* item = new QListWidgetItem(h.title, m_results);
        item->setData(Qt::UserRole, h.file);
        item->setToolTip(h.excerpt);
    }
    // The list was just refilled and the page did not change, so no signal would restore the
    // highlight.
    followPage(m_results, pageShown());
    m_found->setText(hits.isEmpty()     ? QStringLiteral("No page holds every word.")
                     : hits.size() == 1 ? QStringLiteral("1 page:")
                                        : QStringLiteral("%1 pages:").arg(hits.size()));
    m_lists->setCurrentIndex(1);
    markWords();
}

void HelpWindow::markWords() {
    // Every occurrence of the searched words on the page shown, in the colour of a marker.
    QList<QTextEdit::ExtraSelection> marks;
    // The same splitting as in searchHelp(), so what is marked agrees with what was searched for.
    // Dropping empty parts keeps empty search strings out of the loop below.
    const QStringList words =
        m_search->text().simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QTextDocument* doc = m_browser->document();
    for (const QString& w : words) {
        QTextCursor at(doc);
        // Each find starts after the match before it and gives a null cursor at the end of the
        // page. Without flags it ignores case and also matches inside longer words.
        while (!(at = doc->find(w, at)).isNull()) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = at;
            mark.format.setBackground(QColor(0xff, 0xe5, 0x7a));
            marks << mark;
        }
    }
    // Replaces the whole earlier set, so an empty list clears the page.
    m_browser->setExtraSelections(marks);
    // The marks are grouped by word, not by place: for "chart image" all hits of "chart" come
    // first even if "image" stands higher on the page. The loop therefore looks for the smallest
    // position before scrolling there.
    if (!marks.isEmpty()) {
        QTextCursor first = marks.constFirst().cursor;
        for (const QTextEdit::ExtraSelection& m : marks)
            if (m.cursor.position() < first.position())
                first = m.cursor;
        // Without this the word would be shown as selected text, over the colour of its mark.
        first.clearSelection();
        m_browser->setTextCursor(first);
        m_browser->ensureCursorVisible();
    }
}

void HelpWindow::showContents() {
    showPage(helpPages().constFirst().file);
}

void HelpWindow::showPage(const QString& page) {
    open(page);
    // A page asked for from a window that holds the program waiting (a message box) must not
    // wait behind it.
    const bool modal =
        QApplication::activeModalWidget() != nullptr && QApplication::activeModalWidget() != this;
    // A change of modality takes no effect on a visible window, so it is hidden first and shown
    // again below. The same test returns the window to non-modal on a later call made when no
    // other modal window is active.
    if (modal != (windowModality() == Qt::ApplicationModal)) {
        hide();
        setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    }
    show();
    // show() alone does nothing for a window already open behind others.
    raise();
    activateWindow();
}

} // namespace kesta
