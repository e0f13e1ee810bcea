#pragma once
// The help pages: their contents, which page each window and each menu command opens, and the
// search over all of them.

#include <QList>
#include <QString>
#include <QStringList>

namespace kesta {

struct HelpPage {
    QString file; // in the help folder, "index.html"
    QString title;
};

/// The pages of the contents list, in its order; the first is the contents page.
const QList<HelpPage>& helpPages();

/// The page F1 opens in the window of this object name ("index.html" for the main window and
/// for any window without a page of its own). A page may name a place on it ("tools.html#map").
QString windowHelpPage(const QString& windowName);

/// The page that describes the menu command of this caption ("&" included), or an empty text
/// for a command no page describes.
QString commandHelpPage(const QString& caption);

/// The text of a help page as a reader sees it: no markup, entities decoded, blanks folded.
QString helpPlainText(const QString& html);

struct HelpHit {
    QString file, title;
    int count = 0;   // how often the words occur on the page
    QString excerpt; // the words where they first occur, in a few words of context
};

/// The pages of `folder` holding every word of `query` (letter case aside), those with the most
/// occurrences first, then in the order of the contents.
QList<HelpHit> searchHelp(const QString& folder, const QString& query);

} // namespace kesta
