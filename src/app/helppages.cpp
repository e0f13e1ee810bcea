/*
 * Holds the fixed tables that tie windows and menu commands to help pages, and searches the text
 * of those pages. The lookups are plain scans over constant arrays and touch no files. A search
 * reads each listed page from disk anew, reduces its HTML to plain text with helpPlainText(), and
 * counts the words in that. The list from helpPages() fixes both the set of pages searched and the
 * order among equal hits.
 */
#include "app/helppages.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace kesta {
namespace {

// One row of the lookup tables; both texts are literals, so the rows own nothing.
struct Pair {
    const char16_t* key;
    // May carry a fragment after '#', which the help window splits off again.
    const char16_t* page;
};

// F1 in a window opens its page; windows not listed open the contents.
const Pair kWindowPages[] = {
    {u"bypba2", u"index.html"},
    {u"reliability", u"reliability.html"},
    {u"compare", u"compare.html"},
    {u"setupexport", u"export.html"},
    {u"envelope", u"tools.html#envelope"},
    {u"zonemap", u"tools.html#map"},
    {u"definitions", u"tools.html#definitions"},
    {u"table", u"tables.html"},
    {u"tablechart", u"tables.html"},
    {u"percentiles", u"percentiles.html"},
};

// Every menu command and the page that tells what it does.
const Pair kCommandPages[] = {
    {u"E&xit", u"window.html"},
    {u"&All Grids", u"export.html"},
    {u"&Current Grid", u"export.html"},
    {u"Current &Selection", u"export.html"},
    {u"Export Set &Data", u"export.html"},
    {u"&Zoom Graphic", u"charts.html"},
    {u"Show &Envelope", u"tools.html"},
    {u"Show &Reliability", u"reliability.html"},
    {u"&Alphabetical", u"sets.html"},
    {u"Number of &Blds", u"sets.html"},
    {u"Total &Floorspace", u"sets.html"},
    {u"&Total Energy", u"sets.html"},
    {u"Btus per &Sq.Ft.", u"sets.html"},
    {u"Btus per &Worker", u"sets.html"},
    {u"&Electricity per Sq. Ft.", u"sets.html"},
    {u"Natural &Gas per Sq. Ft.", u"sets.html"},
    {u"Fuel &Oil per Sq. Ft.", u"sets.html"},
    {u"Total E&lectricity", u"sets.html"},
    {u"Total &Natural Gas", u"sets.html"},
    {u"Total &Fuel Oil", u"sets.html"},
    {u"Energy &Cost per Sq. Ft.", u"sets.html"},
    {u"Total Energy C&ost", u"sets.html"},
    {u"Set &Base", u"charts.html"},
    {u"Com&pare Sets...", u"compare.html"},
    {u"Save Chart &Image...", u"images.html"},
    {u"&Tables...", u"tables.html"},
    {u"Perce&ntiles...", u"percentiles.html"},
    {u"&Reset Layout", u"window.html"},
    {u"Show &Intervals", u"charts.html"},
    {u"Contents", u"index.html"},
    {u"About Electronic KESTA...", u"index.html"},
};

// Compares exactly, with case and the '&' of menu captions included, so a caption changed in a
// menu must be changed in its table too. Returns an empty string when no row fits.
QString lookUp(const Pair* begin, const Pair* end, const QString& key) {
    for (const Pair* p = begin; p != end; ++p)
        if (key == QStringView(p->key))
            return QString::fromUtf16(p->page);
    return {};
}

} // namespace

// Built at the first call and kept, so references to it stay valid. The contents page must stay
// first, because the help window opens the first entry as its home page.
const QList<HelpPage>& helpPages() {
    static const QList<HelpPage> pages = {
        {QStringLiteral("index.html"), QStringLiteral("Contents")},
        {QStringLiteral("window.html"), QStringLiteral("The main window")},
        {QStringLiteral("criteria.html"), QStringLiteral("Criteria tabs")},
        {QStringLiteral("count.html"), QStringLiteral("The live count")},
        {QStringLiteral("results.html"), QStringLiteral("Results and estimates")},
        {QStringLiteral("reliability.html"), QStringLiteral("Reliability and shading")},
        {QStringLiteral("charts.html"), QStringLiteral("Charts")},
        {QStringLiteral("images.html"), QStringLiteral("Chart images")},
        {QStringLiteral("sets.html"), QStringLiteral("Storing and listing sets")},
        {QStringLiteral("compare.html"), QStringLiteral("Comparing sets")},
        {QStringLiteral("tables.html"), QStringLiteral("Two-way tables")},
        {QStringLiteral("percentiles.html"), QStringLiteral("Percentiles")},
        {QStringLiteral("export.html"), QStringLiteral("Export and copy")},
        {QStringLiteral("workbook.html"), QStringLiteral("Workbook export")},
        {QStringLiteral("tools.html"), QStringLiteral("Envelope, map and definitions")},
        {QStringLiteral("sample.html"), QStringLiteral("The synthetic sample")},
        {QStringLiteral("script.html"), QStringLiteral("kesta-script")},
    };
    return pages;
}

QString windowHelpPage(const QString& windowName) {
    const QString page = lookUp(std::begin(kWindowPages), std::end(kWindowPages), windowName);
    return page.isEmpty() ? QStringLiteral("index.html") : page;
}

// Unlike windowHelpPage() this has no fallback: an unlisted caption gives an empty string, so
// callers can tell that a command has no page.
QString commandHelpPage(const QString& caption) {
    return lookUp(std::begin(kCommandPages), std::end(kCommandPages), caption);
}

// The order of the steps matters: whole blocks go first, then tags, then entities, then blanks.
// Were entities decoded before the tags went, an escaped "&lt;b&gt;" in the text would be removed
// as if it were a tag.
QString helpPlainText(const QString& html) {
    QString t = html;
    // The back reference pairs each opening name with its own closing tag, and the word boundary
    // keeps "header" from passing for "head". The dot has to match line breaks too, as these
    // blocks span lines.
    static const QRegularExpression head(QStringLiteral("<(head|style|script)\\b.*?</\\1>"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    t.remove(head);
    // A blank and not nothing, so that the words of neighbouring cells such as
    // "<td>Gas</td><td>Oil</td>" do not run together.
    t.replace(tag, QStringLiteral(" "));
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"},   {"&gt;", ">"},    {"&quot;", "\""}, {"&#39;", "'"},
        {"&nbsp;", " "}, {"&ndash;", "-"}, {"&amp;", "&"}};
    // "&amp;" is last in the list so that nothing is decoded twice: "&amp;lt;" ends as the text
    // "&lt;" and not as "<".
    for (const auto& [from, to] : entities)
        t.replace(QLatin1String(from), QLatin1String(to));
    return t.replace(blanks, QStringLiteral(" ")).trimmed();
}

// A page is a hit only if it holds every word, in any order and ignoring case. Words match inside
// longer ones, so "set" also counts in "offset".
QList<HelpHit> searchHelp(const QString& folder, const QString& query) {
    const QStringList words = query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<HelpHit> hits;
    // Without this check a blank query would match every page, as no word could fail.
    if (words.isEmpty())
        return hits;
    for (const HelpPage& page : helpPages()) {
        QFile f(QDir(folder).filePath(page.file));
        // A page that cannot be read is left out of the results without a message.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = helpPlainText(QString::fromUtf8(f.readAll()));
        HelpHit hit{page.file, page.title, 0, {}};
        qsizetype first = -1;
        bool all = true;
        for (const QString& w : words) {
            const int n = int(text.count(w, Qt::CaseInsensitive));
            all = all && n > 0;
            // Adds up the occurrences of all the words; the total ranks the page below.
            hit.count += n;
            const qsizetype at = text.indexOf(w, 0, Qt::CaseInsensitive);
            if (at >= 0 && (first < 0 || at < first))
                first = at;
        }
        if (!all)
            continue;
        // A few words either side of the first occurrence, cut at blanks.
        qsizetype from = std::max<qsizetype>(0, first - 40);
        // With the first occurrence at 100 the excerpt starts as 60 to 160, and the loops then
        // widen it to whole words. The occurrence is known to exist here, since pages lacking a
        // word were skipped.
        qsizetype to = std::min<qsizetype>(text.size(), first + 60);
        while (from > 0 && !text.at(from - 1).isSpace())
            --from;
        while (to < text.size() && !text.at(to).isSpace())
            ++to;
        // The dots appear only on a side where text was really cut off.
        hit.excerpt = (from > 0 ? QStringLiteral("... ") : QString()) + text.mid(from, to - from) +
                      (to < text.size() ? QStringLiteral(" ...") : QString());
        hits << hit;
    }
    // Most occurrences first; the stable sort leaves pages with equal counts in the order of
    // helpPages().
    std::stable_sort(hits.begin(), hits.end(),
                     [](const HelpHit& a, const HelpHit& b) { return a.count > b.count; });
    return hits;
}

} // namespace kesta
