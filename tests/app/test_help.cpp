// The help pages: every page of the contents is there and every page is in the contents, every
// link and every place a window opens resolves, and the search finds what the pages say.
#include "app/helppages.h"

#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace kesta;

namespace {

QString helpFolder() {
    return test::sourceDir() + QStringLiteral("/help");
}

QString readPage(const QString& file) {
    QFile f(QDir(helpFolder()).filePath(file));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The places a page can be opened at: its anchors' names and its elements' ids.
QSet<QString> anchors(const QString& html) {
    QSet<QString> out;
    static const QRegularExpression name(QStringLiteral("<a\\s[^>]*name=\"([^\"]+)\""));
    static const QRegularExpression id(QStringLiteral("\\sid=\"([^\"]+)\""));
    for (const QRegularExpression* re : {&name, &id})
        for (auto it = re->globalMatch(html); it.hasNext();)
            out << it.next().captured(1);
    return out;
}

// A page and, after "#", a place on it: the file exists and holds the place.
::testing::AssertionResult resolves(const QString& target) {
    const QString file = target.section(QLatin1Char('#'), 0, 0);
    const QString place = target.section(QLatin1Char('#'), 1);
    const QString html = readPage(file);
    if (html.isEmpty())
        return ::testing::AssertionFailure() << "no page " << file.toStdString();
    if (!place.isEmpty() && !anchors(html).contains(place))
        return ::testing::AssertionFailure()
               << file.toStdString() << " has no place " << place.toStdString();
    return ::testing::AssertionSuccess();
}

TEST(HelpPages, TheContentsAndTheFolderHoldTheSamePages) {
    QStringList listed;
    for (const HelpPage& p : helpPages()) {
        EXPECT_TRUE(resolves(p.file)) << p.title.toStdString();
        // The page's own title is the one the contents list shows; the contents page is titled
        // for the whole help.
        const QString title = p.file == QLatin1String("index.html")
                                  ? QStringLiteral("Electronic KESTA Help")
                                  : p.title;
        EXPECT_TRUE(readPage(p.file).contains(QStringLiteral("<title>") + title +
                                              QStringLiteral("</title>")))
            << p.file.toStdString();
        listed << p.file;
    }
    EXPECT_EQ(helpPages().constFirst().file, QStringLiteral("index.html"));
    QStringList inFolder = QDir(helpFolder()).entryList({QStringLiteral("*.html")}, QDir::Files);
    inFolder.sort();
    listed.sort();
    EXPECT_EQ(listed, inFolder);
}

TEST(HelpPages, EveryLinkResolves) {
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    int links = 0;
    for (const HelpPage& p : helpPages()) {
        const QString html = readPage(p.file);
        for (auto it = href.globalMatch(html); it.hasNext();) {
            QString target = it.next().captured(1);
            ++links;
            EXPECT_FALSE(target.contains(QLatin1String("://")))
                << p.file.toStdString() << " links out of the help: " << target.toStdString();
            if (target.startsWith(QLatin1Char('#')))
                target.prepend(p.file);
            EXPECT_TRUE(resolves(target)) << "in " << p.file.toStdString();
        }
        // Every page but the contents leads back to it.
        if (p.file != QLatin1String("index.html")) {
            EXPECT_TRUE(html.contains(QLatin1String("href=\"index.html\"")))
                << p.file.toStdString();
        }
    }
    EXPECT_GT(links, 50);
}

TEST(HelpPages, EveryWindowOpensAPlaceThatExists) {
    const std::pair<const char*, const char*> windows[] = {
        {"bypba2", "index.html"},
        {"reliability", "reliability.html"},
        {"compare", "compare.html"},
        {"setupexport", "export.html"},
        {"envelope", "tools.html#envelope"},
        {"zonemap", "tools.html#map"},
        {"definitions", "tools.html#definitions"},
        {"table", "tables.html"},
        {"About", "index.html"}, // no page of its own
        {"nosuchwindow", "index.html"},
    };
    for (const auto& [window, page] : windows) {
        EXPECT_EQ(windowHelpPage(QLatin1String(window)), QLatin1String(page)) << window;
        EXPECT_TRUE(resolves(windowHelpPage(QLatin1String(window)))) << window;
    }
}

TEST(HelpPages, PlainTextDropsMarkupAndDecodesEntities) {
    EXPECT_EQ(helpPlainText(QStringLiteral(
                  "<html><head><title>T</title><style>h1{color:red}</style></head>"
                  "<body><h1>Export &amp; copy</h1>\n<p>Menu <b>Copy</b>,&nbsp;<i>All"
                  "</i> &lt;grids&gt;</p></body></html>")),
              QStringLiteral("Export & copy Menu Copy , All <grids>"));
}

TEST(HelpPages, SearchFindsThePagesHoldingEveryWord) {
    // One word: every page that mentions it, the one saying it most first.
    const QList<HelpHit> rse = searchHelp(helpFolder(), QStringLiteral("rse"));
    ASSERT_FALSE(rse.isEmpty());
    EXPECT_EQ(rse.constFirst().file, QStringLiteral("reliability.html"));
    for (int i = 1; i < rse.size(); ++i)
        EXPECT_GE(rse.at(i - 1).count, rse.at(i).count);
    // Every word must occur, letter case aside; markup and styles are not searched.
    const QList<HelpHit> both = searchHelp(helpFolder(), QStringLiteral("  WORKBOOK  xlsx "));
    ASSERT_FALSE(both.isEmpty());
    for (const HelpHit& h : both) {
        const QString text = helpPlainText(readPage(h.file));
        EXPECT_TRUE(text.contains(QLatin1String("workbook"), Qt::CaseInsensitive));
        EXPECT_TRUE(text.contains(QLatin1String("xlsx"), Qt::CaseInsensitive));
        EXPECT_TRUE(h.excerpt.contains(QLatin1String("workbook"), Qt::CaseInsensitive) ||
                    h.excerpt.contains(QLatin1String("xlsx"), Qt::CaseInsensitive));
    }
    EXPECT_TRUE(searchHelp(helpFolder(), QStringLiteral("font-family")).isEmpty());
    EXPECT_TRUE(searchHelp(helpFolder(), QStringLiteral("workbook zzyzx")).isEmpty());
    EXPECT_TRUE(searchHelp(helpFolder(), QStringLiteral("   ")).isEmpty());
    EXPECT_TRUE(searchHelp(QStringLiteral("/no/such/folder"), QStringLiteral("rse")).isEmpty());
}

} // namespace
