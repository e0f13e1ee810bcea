// The workbooks of the windows' tables, read back from their XML: each figure a number at full
// precision in the format that shows it as the window does, shaded cells filled with the
// shading's colours, the marks "*" and "Q" kept, a name's tab or line break kept in its cell
// (the text writes them as spaces); and the save dialogs that offer the workbook first.
#include "export/exportfile.h"
#include "export/workbook.h"

#include "core/look.h"
#include "core/saving.h"
#include "export/text.h"
#include "results/shading.h"
#include "sets/compare.h"
#include "sets/compare_fixture.h"
#include "support/fixture.h"
#include "tables/percentilesets.h"
#include "tables/tables.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <map>

using namespace kesta;
using namespace kesta::test;

namespace {

/// One cell as the workbook holds it.
struct BookCell {
    // Set for a cell with a value whose type is not "s". A text cell and a blank cell leave it
    // empty, so a test can tell a "Q" from a figure.
    std::optional<double> number; // a number cell's value
    QString text;                 // a text cell's text
    // Empty, not "General", when the cell's style names a format id that the styles part does not
    // declare.
    QString format;               // its number format ("General" for none)
    // The colour without its alpha byte; empty when the style's fill names no rgb foreground.
    std::optional<Rgb> fill;
    bool bold = false;
};

/// The cells of the first worksheet of an xlsx file, by reference ("B3"), read from its XML.
class Book {
public:
    // The order of the reads matters: a cell holds only indexes into the shared strings and the
    // styles, and readSheet() resolves them at once, so both lists must be filled before it runs.
    // Without unzip the book stays empty and read() is false.
    explicit Book(const QString& path) {
        const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
        if (unzip.isEmpty())
            return;
        // "unzip -p" writes one entry of the archive to standard output, so nothing is unpacked to
        // disk. An entry that gives no output leaves its reader with nothing to collect.
        const auto part = [&](const char* name) {
            QProcess p;
            p.start(unzip, {QStringLiteral("-p"), path, QLatin1String(name)});
            p.waitForFinished(60000);
            return p.readAllStandardOutput();
        };
        readStrings(part("xl/sharedStrings.xml"));
        readStyles(part("xl/styles.xml"));
        readSheet(part("xl/worksheets/sheet1.xml"));
        m_workbook = QString::fromUtf8(part("xl/workbook.xml"));
    }
    // Tests assert this first, since at() on an empty book answers with blank cells instead of
    // failing.
    bool read() const { return !m_cells.empty(); }
    // An unknown reference gives a shared blank cell, so the returned reference is valid either
    // way. One to a real cell lives only as long as the book.
    const BookCell& at(const QString& ref) const {
        static const BookCell none;
        const auto it = m_cells.find(ref);
        return it == m_cells.end() ? none : it->second;
    }
    /// The reference of the first cell whose text is `text`, or the empty text.
    QString find(const QString& text) const {
        // The map sorts references as strings, so "A10" comes before "A2" and all of column A
        // before column B. With a repeated text, the cell found need not be the topmost.
        for (const auto& [ref, c] : m_cells)
            if (c.text == text)
                return ref;
        return {};
    }
    QString workbookXml() const { return m_workbook; }
    const std::map<QString, BookCell>& cells() const { return m_cells; }

private:
    // One "xf" of "cellXfs" with its format, fill and font ids already looked up.
    struct Style {
        QString format;
        std::optional<Rgb> fill;
        bool bold = false;
    };

    // Builds the list that a cell of type "s" indexes. A string may be split into several "t" runs
    // inside one "si"; they are joined, so runs "Big" and " Offices" become one entry, "Big
    // Offices".
    void readStrings(const QByteArray& xml) {
        QXmlStreamReader r(xml);
        QString current;
        bool in = false;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("si")) {
                current.clear();
                in = true;
            } else if (r.isStartElement() && r.name() == QLatin1String("t") && in) {
                current += r.readElementText();
            } else if (r.isEndElement() && r.name() == QLatin1String("si")) {
                // Appended even when empty, because skipping an entry would shift the index of
                // each later string.
                m_strings << current;
                in = false;
            }
        }
    }

    // Works in a single pass because the styles part lists number formats, fonts and fills before
    // "cellXfs"; each "xf" can then be resolved as it is met.
    void readStyles(const QByteArray& xml) {
        QXmlStreamReader r(xml);
        // Id 0 is built in and is not declared in the file, so it is seeded here. Other built-in
        // ids are not known: a format the tests name, such as "#,##0", must be declared by the
        // workbook to be seen.
        std::map<int, QString> formats{{0, QStringLiteral("General")}};
        // Each "fill" adds an entry, empty until an rgb colour is met, so positions match the
        // file's fill ids. The colour is an ARGB text: "FF102030" masked with 0xffffff gives
        // 0x102030.
        std::vector<std::optional<Rgb>> fills;
        std::vector<bool> fonts;
        // The section decides which elements count. "cellStyleXfs" also holds "xf" elements, but
        // cells index only "cellXfs", so it resets the section to keep them out. After "cellXfs"
        // the section stays at Xfs, so fonts and fills of later differential styles do not
        // lengthen the lists.
        enum { None, Fonts, Fills, Xfs } section = None;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement()) {
                const auto name = r.name();
                const auto a = r.attributes();
                if (name == QLatin1String("numFmt"))
                    formats[a.value(QLatin1String("numFmtId")).toInt()] =
                        a.value(QLatin1String("formatCode")).toString();
                else if (name == QLatin1String("fonts"))
                    section = Fonts;
                else if (name == QLatin1String("fills"))
                    section = Fills;
                else if (name == QLatin1String("cellXfs"))
                    section = Xfs;
                else if (name == QLatin1String("cellStyleXfs"))
                    section = None;
                else if (section == Fonts && name == QLatin1String("font"))
                    fonts.push_back(false);
                else if (section == Fonts && name == QLatin1String("b"))
                    fonts.back() = true;
                else if (section == Fills && name == QLatin1String("fill"))
                    fills.emplace_back();
                else if (section == Fills && name == QLatin1String("fgColor") &&
                         a.hasAttribute(QLatin1String("rgb")))
                    fills.back() = a.value(QLatin1String("rgb")).toUInt(nullptr, 16) & 0xffffff;
                else if (section == Xfs && name == QLatin1String("xf")) {
                    Style s;
                    s.format = formats[a.value(QLatin1String("numFmtId")).toInt()];
                    const int fill = a.value(QLatin1String("fillId")).toInt();
                    // An id past the list leaves the cell unfilled instead of reading out of
                    // range; the font below is treated the same way and counts as not bold.
                    if (fill < int(fills.size()))
                        s.fill = fills[size_t(fill)];
                    const int font = a.value(QLatin1String("fontId")).toInt();
                    s.bold = font < int(fonts.size()) && fonts[size_t(font)];
                    // The position in this list is the number a cell gives in its "s" attribute.
                    m_styles.push_back(s);
                }
            }
        }
    }

    void readSheet(const QByteArray& xml) {
        QXmlStreamReader r(xml);
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement() || r.name() != QLatin1String("c"))
                continue;
            const auto a = r.attributes();
            const QString ref = a.value(QLatin1String("r")).toString();
            const QString type = a.value(QLatin1String("t")).toString();
            // A cell without an "s" attribute gives 0 here, which is the first style, as the
            // format defines.
            const int style = a.value(QLatin1String("s")).toInt();
            BookCell c;
            if (style < int(m_styles.size())) {
                c.format = m_styles[size_t(style)].format;
                c.fill = m_styles[size_t(style)].fill;
                c.bold = m_styles[size_t(style)].bold;
            }
            // Reads on to the cell's own end tag. A blank cell reaches it without meeting a "v"
            // and keeps just its style; the atEnd() test stops the loop on XML that breaks off
            // inside a cell.
            while (!(r.isEndElement() && r.name() == QLatin1String("c")) && !r.atEnd()) {
                r.readNext();
                if (r.isStartElement() && r.name() == QLatin1String("v")) {
                    const QString v = r.readElementText();
                    // For type "s" the value is an index into the shared strings: "4" means the
                    // fifth string, not the number 4.
                    if (type == QLatin1String("s"))
                        c.text = m_strings.value(v.toInt());
                    else
                        c.number = v.toDouble();
                }
            }
            // Blank cells are stored too, so a fill on a cell without a value can be checked.
            m_cells[ref] = c;
        }
    }

    QStringList m_strings;
    std::vector<Style> m_styles;
    std::map<QString, BookCell> m_cells;
    QString m_workbook;
};

// Turns a row and column counted from 0 into a cell reference: ref(1, 0) is "A2" and ref(2, 9) is
// "J3". One letter is made, so the column must be 0 to 25.
QString ref(int row, int col) {
    return QString(QChar(u'A' + col)) + QString::number(row + 1);
}

// Writes a sheet to a temporary folder and reads it back as a Book. Each test has a fixture, and
// so a folder, of its own.
class SheetWorkbook : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp() also keeps the test's body from running, so the tests need no check of
        // their own.
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            GTEST_SKIP() << "unzip is not installed";
        ASSERT_TRUE(m_dir.isValid());
    }
    Book write(const Sheet& sheet) {
        // The counter gives each book a new name, so a test that writes twice cannot read back its
        // earlier file. If the write fails, the failure is recorded here and the caller's read()
        // check ends the test.
        const QString path = m_dir.filePath(QStringLiteral("book%1.xlsx").arg(++m_books));
        QString error;
        EXPECT_TRUE(writeWorkbook(path, sheet, &error)) << error.toStdString();
        return Book(path);
    }
    QTemporaryDir m_dir;
    int m_books = 0;
};

// Holds both characters that the text must turn into spaces and the workbook must keep.
const QString kName = QStringLiteral("Big\tSouth\nOffices");

/// Three regions' floorspace per building: one figure reliable, one shaded and of few
/// buildings, one withheld.
TwoWayTable regions() {
    TwoWayTable t;
    // The measure is looked up by its caption, so the table does not depend on its position in
    // tableMeasures(). If the caption is gone, the index stays -1 and the check below reports it.
    int perBuilding = -1;
    for (size_t i = 0; i < tableMeasures().size(); ++i)
        if (tableMeasures()[i].caption == QLatin1String("Floorspace (thousand sq ft per building)"))
            perBuilding = int(i);
    EXPECT_GE(perBuilding, 0);
    t.choice = {3, 0, perBuilding};
    t.set = kName;
    t.criteria = criteriaText(Criteria());
    t.rows = {QStringLiteral("Northeast"), QStringLiteral("South"), QStringLiteral("West"),
              marginCaption()};
    t.cols = {marginCaption()};
    // Derives the rest of a figure from its estimate and relative error in percent: 229.6834 with
    // 10 gives a standard error of 22.96834. The flag is 0 below 25, 1 from 25 to 50 and 2 above
    // 50, so the errors 10, 30, 60 and 5 used below give 0, 1, 2 and 0.
    const auto cell = [](double estimate, double rse, std::size_t records) {
        CellEstimate c;
        c.figure.estimate = estimate;
        c.figure.rse = rse;
        c.figure.se = estimate * rse / 100;
        c.figure.low = estimate / 2;
        c.figure.high = estimate * 2;
        c.figure.flag = rse > 50 ? 2 : rse >= 25 ? 1 : 0;
        c.records = records;
        return c;
    };
    // One cell for each row, in the order of t.rows, as there is a single column. South has only 7
    // records and West has flag 2; both turn into "Q" when withholding is on.
    t.cells = {cell(229.6834, 10, 310), cell(12.3449, 30, 7), cell(3.14159, 60, 25),
               cell(14.2071, 5, 342)};
    return t;
}

// Runs the same table with and without withholding. Lines are found by their captions, so a line
// added above the figures does not break the checks.
TEST_F(SheetWorkbook, TheTableKeepsItsFiguresShadingMarksAndNames) {
    const TwoWayTable t = regions();
    for (bool withhold : {false, true}) {
        SCOPED_TRACE(withhold ? "withheld" : "all shown");
        const Sheet sheet = tableSheet(t, withhold);
        // The cells written to the workbook, joined as text, must equal the text the window
        // copies, so the two outputs cannot drift apart.
        EXPECT_EQ(sheetText(sheet, kNL), tableText(t, withhold));
        const Book b = write(sheet);
        ASSERT_TRUE(b.read());
        // The set's name keeps its tab and line break in its cell; the text has spaces.
        EXPECT_EQ(b.at(QStringLiteral("B2")).text, kName);
        EXPECT_TRUE(tableText(t).contains(QStringLiteral("Set: \tBig South Offices")));
        const QString estimates = b.find(QStringLiteral("Estimates:"));
        ASSERT_FALSE(estimates.isEmpty());
        EXPECT_TRUE(b.at(estimates).bold);
        const int first = estimates.mid(1).toInt() + 2; // the line of Northeast, from 1
        const auto cell = [&](int line) { return b.at(QStringLiteral("B%1").arg(line)); };
        EXPECT_EQ(b.at(QStringLiteral("A%1").arg(first)).text, QStringLiteral("Northeast"));
        // Full precision, shown with the panel's one decimal: 229.7.
        EXPECT_EQ(cell(first).number, 229.6834);
        EXPECT_EQ(cell(first).format, QStringLiteral("#,###.0"));
        EXPECT_FALSE(cell(first).fill.has_value());
        // Shaded, and marked for its few surveyed buildings (for which it is withheld).
        if (withhold) {
            EXPECT_EQ(cell(first + 1).text, QStringLiteral("Q"));
        } else {
            EXPECT_EQ(cell(first + 1).number, 12.3449);
            // The star is a literal part of the number format, so the cell stays a number that can
            // be summed and yet shows as 12.3*.
            EXPECT_EQ(cell(first + 1).format, QStringLiteral("#,###.0\"*\""));
        }
        // Checked in both rounds: a "Q" keeps the shading of the figure it replaces. Flag 1 takes
        // the first colour and flag 2, on the next line, the second.
        EXPECT_EQ(cell(first + 1).fill, kShadingRgb[0]);
        // The darker shading; withheld, a "Q" that keeps it.
        if (withhold) {
            EXPECT_EQ(cell(first + 2).text, QStringLiteral("Q"));
            EXPECT_FALSE(cell(first + 2).number.has_value());
        } else {
            EXPECT_EQ(cell(first + 2).number, 3.14159);
        }
        EXPECT_EQ(cell(first + 2).fill, kShadingRgb[1]);
        // The margin in bold.
        EXPECT_TRUE(cell(first + 3).bold);
        EXPECT_EQ(cell(first + 3).number, 14.2071);
        // The surveyed buildings are counts, grouped and never shaded.
        const int counts = b.find(QStringLiteral("Surveyed Buildings:")).mid(1).toInt() + 2;
        EXPECT_EQ(cell(counts).number, 310);
        EXPECT_EQ(cell(counts).format, QStringLiteral("#,##0"));
        // This is the line of West, whose estimate has the darker shading, so a fill carried over
        // to the counts would show here.
        EXPECT_FALSE(cell(counts + 2).fill.has_value());
    }
}

// The first set gets estimates from a Reliability made by hand, the second gets none, so one line
// shows an estimate, a stored figure and their difference side by side.
TEST_F(SheetWorkbook, TheComparedSetsKeepTheirEstimatesAndShading) {
    Program p{QString()};
    writeSetsDatabase(p.folder.file(QStringLiteral("kesta.mdb")), compareRows());
    const CompareTable stored =
        compareTable(p.ctx, {QStringLiteral("Offices"), QStringLiteral("No Workers")});
    // The store's estimates of the first set: full precision, one figure shaded.
    auto r = std::make_shared<Reliability>();
    // Only this figure has values. The other panel entries and the grids below are default
    // figures, there to give the results their full shape.
    Figure perBuilding;
    perBuilding.id = QStringLiteral("floorspaceperbld");
    perBuilding.estimate = 229.6834;
    perBuilding.rse = 30;
    perBuilding.flag = 1;
    r->panel.resize(5);
    r->panel[3] = perBuilding;
    for (int g = 0; g < 3; ++g)
        r->grids[size_t(g)].assign(g == 2 ? 5 : 7, std::vector<Figure>(g == 2 ? 3 : 4));
    // The list goes by position with the names above: r belongs to "Offices", the null pointer to
    // "No Workers", whose stored figures therefore stay.
    const CompareTable shown = estimatedTable(stored, {r, nullptr});
    const CompareSheet sh = compareSheet(shown, QString(), {r, nullptr});
    const Sheet cells = compareCells(sh);
    EXPECT_EQ(sheetText(cells, QStringLiteral("\r\n")), compareCopyText(sh));
    const Book b = write(cells);
    ASSERT_TRUE(b.read());
    const QString heading = b.find(QStringLiteral("Floorspace Per Bld ('000 SqFt)"));
    ASSERT_FALSE(heading.isEmpty());
    // The sets and their difference share this line: column B is the first set, C the second and D
    // the difference.
    const int line = heading.mid(1).toInt();
    const BookCell& figure = b.at(QStringLiteral("B%1").arg(line));
    EXPECT_EQ(figure.number, 229.6834);
    EXPECT_EQ(figure.format, QStringLiteral("#,###.0"));
    EXPECT_EQ(figure.fill, kShadingRgb[0]);
    // The other set's figure as stored, and its difference at full precision.
    const QStringList row = sh.rows.at(
        int(std::find_if(sh.rows.begin(), sh.rows.end(),
                         [](const QStringList& r) {
                             return r.at(0).startsWith(QLatin1String("Floorspace Per Bld"));
                         }) -
            sh.rows.begin()));
    const BookCell& other = b.at(QStringLiteral("C%1").arg(line));
    // The cell holds the number itself; rounded to one decimal, it must read as the text the
    // window shows in the same column.
    EXPECT_EQ(format(*other.number, Fmt::One), row.at(2));
    // The difference is the second set minus the first, taken from the unrounded figures. The
    // comparison allows for the last bits of a floating-point subtraction.
    EXPECT_DOUBLE_EQ(*b.at(QStringLiteral("D%1").arg(line)).number, *other.number - 229.6834);
    // The headings bold; the surveyed count grouped.
    EXPECT_TRUE(b.at(QStringLiteral("B1")).bold);
    const int count = b.find(QStringLiteral("No. Bldings Surveyed:")).mid(1).toInt();
    EXPECT_EQ(b.at(QStringLiteral("B%1").arg(count)).format, QStringLiteral("#,##0"));
}

// Two figures are enough to show that the format follows both the line and the column, and that
// shading covers a whole line.
TEST_F(SheetWorkbook, TheReliabilityTableKeepsEachFiguresFormatAndShading) {
    Program p{QString()};
    Reliability r;
    // The flag is given, not derived: "nworkers" has a relative error of only about 1.4 percent
    // (100 * 1000 / 71240.56) and is shaded because its flag is 1. The limits lie two standard
    // errors either side, so 4805.0123 with 30.5 runs from 4744.0123 to 4866.0123.
    const auto figure = [](const char* id, double estimate, double se, int flag) {
        Figure f;
        f.id = QLatin1String(id);
        f.label = QLatin1String(id);
        f.estimate = estimate;
        f.se = se;
        f.rse = 100 * se / estimate;
        f.low = estimate - 2 * se;
        f.high = estimate + 2 * se;
        f.df = 1234;
        f.n = 6751;
        f.reporting = 6000;
        f.deff = 1.23456;
        f.flag = flag;
        return f;
    };
    r.panel = {figure("nbuildings", 4805.0123, 30.5, 0), figure("nworkers", 71240.56, 1000, 1)};
    const Sheet sheet = reliabilitySheet(r);
    EXPECT_EQ(sheetText(sheet, QStringLiteral("\r\n")),
              reliabilityText(r, QStringLiteral("\r\n")));
    const Book b = write(sheet);
    ASSERT_TRUE(b.read());
    // The caption differs from the label set above, which was just the id "nbuildings".
    EXPECT_EQ(b.at(QStringLiteral("A2")).text, QStringLiteral("Buildings (thousand)"));
    EXPECT_EQ(b.at(QStringLiteral("B2")).number, 4805.0123);
    EXPECT_EQ(b.at(QStringLiteral("B2")).format, QStringLiteral("#,###.0"));
    EXPECT_EQ(b.at(QStringLiteral("B3")).number, 71240.56);
    EXPECT_EQ(b.at(QStringLiteral("B3")).format, QStringLiteral("#,###"));
    EXPECT_EQ(b.at(QStringLiteral("C3")).format, QStringLiteral("#,###.0")); // its SE
    for (int c = 0; c < 10; ++c) {
        EXPECT_FALSE(b.at(ref(1, c)).fill.has_value()) << c;
        EXPECT_EQ(b.at(ref(2, c)).fill, kShadingRgb[0]) << c; // the whole line, as on screen
    }
    EXPECT_EQ(b.at(QStringLiteral("H2")).number, 6751);
    EXPECT_EQ(b.at(QStringLiteral("H2")).format, QStringLiteral("#,##0"));
    EXPECT_DOUBLE_EQ(*b.at(QStringLiteral("J2")).number, 1.23456);
    // The window shows what the workbook shows.
    const QStringList shown = reliabilityCells(reliabilityRows(r).front());
    EXPECT_EQ(shown.at(1), QStringLiteral("4,805.0"));
    EXPECT_EQ(shown.at(7), QStringLiteral("6,751"));
}

// One set with made-up points is written and read back, to check that two decimals on screen do
// not cost the stored digits.
TEST_F(SheetWorkbook, ThePercentilesKeepTheirFullPrecision) {
    PercentileFigures f;
    f.choice = {0, PercentileWeight::Buildings, false};
    PercentileSetFigures s;
    s.name = kName;
    s.criteria = criteriaText(Criteria());
    for (int level : kPercentileLevels) {
        PercentilePoint pt{level};
        // Each value carries its own level, so a figure put on the wrong line would be noticed:
        // the median must be 50.123456, which its format shows as 50.12.
        pt.value = level + 0.123456;
        s.summary.points.push_back(pt);
    }
    s.summary.records = 6751;
    f.sets = {s};
    const Sheet sheet = percentileSheet(f);
    EXPECT_EQ(sheetText(sheet, kNL), percentileText(f));
    EXPECT_TRUE(percentileText(f).contains(QStringLiteral("Set:\tBig South Offices")));
    const Book b = write(sheet);
    ASSERT_TRUE(b.read());
    // find() compares the whole text, so this succeeds only if the tab and the line break both
    // came through the file.
    EXPECT_FALSE(b.find(kName).isEmpty());
    const int median = b.find(QStringLiteral("Median")).mid(1).toInt();
    EXPECT_EQ(b.at(QStringLiteral("B%1").arg(median)).number, 50.123456);
    EXPECT_EQ(b.at(QStringLiteral("B%1").arg(median)).format, QStringLiteral("#,###.00"));
    const int surveyed = b.find(QStringLiteral("Surveyed buildings")).mid(1).toInt();
    EXPECT_EQ(b.at(QStringLiteral("B%1").arg(surveyed)).number, 6751);
    EXPECT_EQ(b.at(QStringLiteral("B%1").arg(surveyed)).format, QStringLiteral("#,##0"));
}

// The save dialogs of the windows' tables keep their filters in their order and offer the
// workbook first; the main export's keeps its own.
TEST(SheetSaveDialogs, OfferTheWorkbookFirst) {
    // The order counts as much as the entries, because filterIndex is a position in this list.
    const QStringList filters = {QStringLiteral("Excel (*.xls)"), QStringLiteral("Text (*.txt)"),
                                 QStringLiteral("All Files (*.*)"),
                                 QStringLiteral("Excel Workbook (*.xlsx)")};
    const struct {
        const char* window;
        User::SaveRequest request;
        const char* name;
    } cases[] = {
        {"table", tableSaveRequest(), "KESTATAB.xlsx"},
        {"compare", compareSaveRequest(), "KESTACMP.xlsx"},
        {"percentiles", percentileSaveRequest(), "KESTAPCT.xlsx"},
        {"reliability", reliabilitySaveRequest(), "KESTAREL.xlsx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        EXPECT_EQ(c.request.filters, filters);
        // Counted from 0, so 3 is the last entry, the xlsx workbook; the default name and suffix
        // have to agree with it.
        EXPECT_EQ(c.request.filterIndex, 3);
        EXPECT_EQ(c.request.defaultName, QLatin1String(c.name));
        EXPECT_EQ(c.request.defaultSuffix, QStringLiteral("xlsx"));
    }
    const User::SaveRequest main = exportSaveRequest();
    // The main export starts on its first filter and an xls name, so a change to the table dialogs
    // must not reach it.
    EXPECT_EQ(main.filterIndex, 0);
    EXPECT_EQ(main.defaultName, QStringLiteral("KESTADAT.xls"));
}

} // namespace
