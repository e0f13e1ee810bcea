/*
 * Writes export texts and sheets as workbooks, has headless LibreOffice convert them, and compares
 * the cells it reads with the expected ones. For the text export, the yardstick is what
 * LibreOffice reads from the same text saved as a plain file. Data runs from a sample text through
 * writeText or writeBook to convert, and readTsv turns the result into rows that cell looks up.
 * The fixture's tests share one LibreOffice profile, while each test has its own folder. The test
 * outside the fixture looks only at files and their bytes, so it runs without LibreOffice.
 */
#include "export/workbook.h"

#include "core/numfmt.h"
#include "core/sheet.h"
#include "export/exportfile.h"
#include "export/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

#include "export/export_fixture.h"
#include "support/fixture.h"

using namespace kesta;

namespace {

const QString kTab = QStringLiteral("\t");

// Tabs go only between the fields, so an empty last field still leaves its tab: the Owner line
// becomes the label, a tab and the line break.
QString line(const QStringList& fields) {
    return fields.join(kTab) + kNL;
}
// Grid rows carry one more tab after their last cell. Split at tabs, such a row has an extra empty
// field at its end, which readTsv trims away again.
QString gridLine(const QStringList& cells) {
    return cells.join(kTab) + kTab + kNL;
}

// An export as the export routine assembles it: note, criteria, general building data and two
// grid sections, followed by the carriage return and line feed that end the file.
QString sampleExport() {
    QString t = QStringLiteral("Export Note: Bürohäuser über 5.000 m² – Größe") + kNL + kNL;
    t += line({QStringLiteral("Activities: "), QStringLiteral("Office, Warehouse")});
    t += line({QStringLiteral("Owner: "), QString()});
    t += line({QStringLiteral("Regions: "), QStringLiteral("Any Region")});
    t += line({QStringLiteral("Building Size (Thousand Sq. Ft. Floorspace): "),
               QStringLiteral("1 to 5, 10 to 25")});
    t += line({QStringLiteral("Lighting: "), QStringLiteral("None, 1 - 25%, 26 - 50%")});
    t += kNL;
    t += QStringLiteral("General Building Data:") + kNL;
    t += line(
        {QStringLiteral("Estimated Number of Buildings (Thousands)"), QStringLiteral("4,806.40")});
    t += line({QStringLiteral("Number of Buildings in Survey"), QStringLiteral("6751")});
    t += line(
        {QStringLiteral("Estimated Total Floorspace (Million Sq. Ft.)"), QStringLiteral("67,338")});
    t += line({QStringLiteral("Estimated Floorspace per Building (Thousand Sq. Ft.)"),
               QStringLiteral("14.0")});
    t += line({QStringLiteral("Estimated Number of Workers (Thousands)"), QStringLiteral("12")});
    t += line({QStringLiteral("Estimated Floorspace per Worker (Sq. Ft)"), QStringLiteral(".5")});
    t += kNL;
    t += kNL + QStringLiteral("Fuels (Energy Consumption):") + kNL;
    t += gridLine({QStringLiteral("Büros Süd"), QStringLiteral("Total (Trillion Btu)"),
                   QStringLiteral("Per Building (Million Btu)"),
                   QStringLiteral("Per Square Foot (Thousand Btu)"),
                   QStringLiteral("Per Worker (Million Btu)")});
    t += gridLine({QStringLiteral("Electricity"), QStringLiteral("2,321.76"),
                   QStringLiteral("483.05"), QStringLiteral(".50"), QStringLiteral("12.34")});
    // The row mixes the number forms the workbook has to recognise: thousands commas, a missing
    // zero before the point, and a minus sign in front of either form.
    t += gridLine({QStringLiteral("Natural Gas"), QStringLiteral("1,234,567.89"),
                   QStringLiteral(".00"), QStringLiteral("-1.25"), QStringLiteral("-.05")});
    t += gridLine({QStringLiteral("Fuel Oil"), QString(), QString(), QString(), QString()});
    t += gridLine({QStringLiteral("Total Main Fuels"), QStringLiteral("3,556.10"),
                   QStringLiteral("1,000.00"), QStringLiteral("99.99"), QStringLiteral("7.00")});
    t += kNL + QStringLiteral("Lighting Equipment:") + kNL;
    t += gridLine({QStringLiteral("1992"), QStringLiteral("No. Blds with Equipment ('000)"),
                   QStringLiteral("Total Floorspace Lighted with Equip. (M Sq. Ft.)"),
                   QStringLiteral("Percent of Total Floorspace Lighted with Equip.")});
    t += gridLine({QStringLiteral("Incandescent Bulbs"), QStringLiteral("3,915.01"),
                   QStringLiteral("45,678"), QStringLiteral("67.8")});
    t += gridLine({QStringLiteral("Compact Fluorescent"), QStringLiteral(".00"), QString(),
                   QStringLiteral(".0")});
    // The commas in 12,34 and 1,2,3 do not mark thousands, so these cells have to stay texts
    // although they consist of digits and commas.
    t += gridLine({QStringLiteral("Other"), QStringLiteral("12,34"), QStringLiteral("1,2,3"),
                   QStringLiteral("100.0")});
    // These two characters come on top of the last row's own kNL. They add a blank line at the end
    // of the file, and a test that splits the text at kNL cuts them off first.
    return t + QStringLiteral("\r\n");
}

using Sheet = QList<QStringList>;

// Reads LibreOffice's tab-separated output: fields in double quotes may hold tabs, line
// breaks and doubled quotes.
Sheet readTsv(const QString& text) {
    Sheet sheet;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote is one quote character of the text, and the second is skipped. The
            // field """Big"" offices" is read as "Big" offices: the first quote opens the field,
            // each pair gives one quote, and the last one closes it.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            // A quote opens a quoted field only while the field is still empty. Later in an
            // unquoted field it falls through to the last branch and is kept as an ordinary
            // character.
            quoted = true;
        } else if (c == u'\t') {
            row.append(field);
            field.clear();
        } else if (c == u'\n') {
            row.append(field);
            field.clear();
            sheet.append(row);
            row.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        sheet.append(row);
    }
    // Empty cells at the ends of rows and empty rows at the end carry nothing.
    for (QStringList& r : sheet)
        while (!r.isEmpty() && r.last().isEmpty())
            r.removeLast();
    // Only rows at the end go. A blank row between two sections stays as an empty list, so the row
    // numbers used by the tests still match the spreadsheet's.
    while (!sheet.isEmpty() && sheet.last().isEmpty())
        sheet.removeLast();
    return sheet;
}

// Positions past the end give an empty text. Since readTsv trims empty cells, this lets a trimmed
// cell and one that was never there compare as equal.
QString cell(const Sheet& s, qsizetype r, qsizetype c) {
    return r < s.size() && c < s[r].size() ? s[r][c] : QString();
}

// Finds LibreOffice once for the suite and gives each test a folder that is deleted with the test
// object. The helpers report failures with EXPECT, because gtest's ASSERT macros return without a
// value and so cannot stand in functions that return a text.
class Workbook : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The profile folder is made only when soffice
    // was found, so s_profile stays null otherwise.
    static void SetUpTestSuite() {
        s_soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (!s_soffice.isEmpty())
            s_profile = std::make_unique<QTemporaryDir>();
    }
    // Destroying the QTemporaryDir deletes the profile from disk. On a null pointer, when soffice
    // was not found, reset does nothing.
    static void TearDownTestSuite() { s_profile.reset(); }

    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so convert can use s_profile without
        // testing it for null.
        if (s_soffice.isEmpty())
            GTEST_SKIP() << "soffice is not installed (libreoffice-calc-nogui)";
        ASSERT_TRUE(m_dir.isValid());
    }

    // Converts `file` with LibreOffice into `ext` (csv: tab-separated, UTF-8; `shown`: the
    // cells' shown texts instead of their values) and returns the converted file's text.
    QString convert(const QString& file, const QString& ext, bool shown = false,
                    bool asTextFile = false) {
        // Each conversion gets its own folder: out1, out2 and so on. KESTADAT.xls and
        // KESTADAT.xlsx would both become KESTADAT.csv, and with one shared folder a later result
        // would replace an earlier one or an old file could pass for a new one.
        const QString out = m_dir.filePath(QStringLiteral("out%1").arg(++m_conversions));
        QStringList args{QStringLiteral("--headless"),
                         QStringLiteral("-env:UserInstallation=") +
                             QUrl::fromLocalFile(s_profile->path()).toString()};
        // Names the import filter, so a text export is read as tab-separated UTF-8 whatever its
        // .xls extension suggests.
        if (asTextFile)
            args << QStringLiteral("--infilter=Text - txt - csv (StarCalc):9,34,76");
        // The placeholder takes the option that chooses between shown texts and stored values. A
        // cell of 229.6834 in a one-decimal format gives 229.7 with true and 229.6834 with false.
        // Other extensions, such as html, go to LibreOffice without options.
        const QString target =
            ext == u"csv"
                ? QStringLiteral("csv:Text - txt - csv (StarCalc):9,34,76,1,,0,false,true,%1,false")
                      .arg(shown ? u"true" : u"false")
                : ext;
        args << QStringLiteral("--convert-to") << target << QStringLiteral("--outdir") << out
             << file;
        QProcess p;
        p.start(s_soffice, args);
        EXPECT_TRUE(p.waitForFinished(180000)) << "soffice did not finish";
        // completeBaseName removes only the last extension, which matches how the converter names
        // its output.
        QFile f(out + u'/' + QFileInfo(file).completeBaseName() + u'.' + ext);
        // A failed open is recorded but does not stop the function: readAll then gives nothing,
        // and the caller goes on with an empty text.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "no conversion of " << file.toStdString()
                                                 << ": " << p.readAllStandardError().toStdString();
        return QString::fromUtf8(f.readAll());
    }

    // The QFile closes when it goes out of scope, so the bytes are on disk before the path reaches
    // LibreOffice. An existing file of that name is overwritten.
    QString writeText(const QString& name, const QString& text) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return path;
    }

    // Success must also leave the error text empty, so a message written beside a true result
    // fails the test.
    QString writeBook(const QString& name, const QString& text) {
        const QString path = m_dir.filePath(name);
        QString error;
        EXPECT_TRUE(writeWorkbook(path, text, &error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        return path;
    }

    static inline QString s_soffice;
    static inline std::unique_ptr<QTemporaryDir> s_profile;
    QTemporaryDir m_dir;
    // Number of the latest output folder; convert raises it before use, so the first is out1.
    int m_conversions = 0;
};

// The text a number format shows for the program's own text of a number: the same digits,
// with the zero before the point that the program leaves out.
QString shownByFormat(const QString& text) {
    QString t = text.trimmed();
    // .50 becomes 0.50, and -.05 becomes -0.05 with the zero placed after the sign. Texts such as
    // 14.0 pass through unchanged.
    if (t.startsWith(u'.'))
        t.prepend(u'0');
    else if (t.startsWith(QLatin1String("-.")))
        t.insert(1, u'0');
    return t;
}

// Three conversions feed this test: the text file, the workbook's values and the workbook's shown
// texts. The first loop compares values with the text file, the second compares shown texts with
// the source.
TEST_F(Workbook, PlacesEveryCellAsTheTextFileDoes) {
    const QString text = sampleExport();
    const Sheet fromText = readTsv(convert(writeText(QStringLiteral("KESTADAT.xls"), text),
                                           QStringLiteral("csv"), false, true));
    const QString book = writeBook(QStringLiteral("KESTADAT.xlsx"), text);
    const Sheet values = readTsv(convert(book, QStringLiteral("csv")));
    const Sheet shown = readTsv(convert(book, QStringLiteral("csv"), true));

    // The sample fills rows 0 to 28: note and blank, five criteria and a blank, seven rows of
    // building data, two blanks, six rows of fuels, a blank and five rows of lighting. The blank
    // line that ends the file is trimmed.
    ASSERT_EQ(fromText.size(), 29);
    EXPECT_EQ(values.size(), fromText.size());
    EXPECT_EQ(cell(values, 0, 0), QStringLiteral("Export Note: Bürohäuser über 5.000 m² – Größe"));
    EXPECT_EQ(cell(values, 1, 0), QString());
    EXPECT_EQ(cell(values, 2, 0), QStringLiteral("Activities: "));
    int numbers = 0;
    // Both loops run to the larger size, and value(r) gives an empty list past the end. A row or
    // cell present on one side only is therefore compared too, against an empty text.
    for (qsizetype r = 0; r < std::max(values.size(), fromText.size()); ++r) {
        const qsizetype cols = std::max(values.value(r).size(), fromText.value(r).size());
        for (qsizetype c = 0; c < cols; ++c) {
            const QString want = cell(fromText, r, c), got = cell(values, r, c);
            bool wantIsNumber = false, gotIsNumber = false;
            const double w = want.toDouble(&wantIsNumber), g = got.toDouble(&gotIsNumber);
            SCOPED_TRACE(
                QStringLiteral("row %1 column %2: %3").arg(r).arg(c).arg(want).toStdString());
            // The text file decides what counts as a number. Numbers are compared by value, since
            // the two conversions may write the same number with different digits, as 483.05 and
            // 483.050.
            if (wantIsNumber) {
                ++numbers;
                ASSERT_TRUE(gotIsNumber) << got.toStdString();
                EXPECT_DOUBLE_EQ(g, w);
            } else {
                EXPECT_EQ(got.toStdString(), want.toStdString());
            }
        }
    }
    // Guards against a run in which everything was read as text and the number branch was never
    // taken. The sample has 25 numbers: six in the building data, twelve in the fuels grid and
    // seven in the lighting grid, where the heading 1992 counts as one.
    EXPECT_GE(numbers, 25);

    // Each number shows the program's own text (with a zero before a leading point).
    const QList<QStringList> source = [&] {
        QList<QStringList> rows;
        QString t = text;
        // Without this cut the last piece after the split would hold the closing CR LF instead of
        // being empty.
        t.chop(2);
        for (const QString& l : t.split(kNL))
            rows.append(l.split(kTab));
        return rows;
    }();
    ASSERT_EQ(source.size(), fromText.size() + 1); // the file ends on a blank line
    for (qsizetype r = 0; r < source.size(); ++r)
        for (qsizetype c = 0; c < source[r].size(); ++c) {
            const QString& s = source[r][c];
            // Only cells that readNumber and the spreadsheet take for the same number are checked
            // for their shown text. Headings, notes and 12,34 are passed over here.
            if (readNumber(s) && cell(fromText, r, c).toDouble() == *readNumber(s)) {
                EXPECT_EQ(cell(shown, r, c).toStdString(), shownByFormat(s).toStdString())
                    << "row " << r << " column " << c;
            }
        }
    EXPECT_EQ(cell(shown, 10, 1), QStringLiteral("6751"));  // a plain count keeps no grouping
    EXPECT_EQ(cell(shown, 28, 1), QStringLiteral("12,34")); // no thousands: a text
}

TEST_F(Workbook, HeadingsAreBold) {
    const QString html =
        convert(writeBook(QStringLiteral("bold.xlsx"), sampleExport()), QStringLiteral("html"));
    QStringList bold;
    // Captures the text that follows a bold tag, with or without a font tag in between, up to the
    // next tag. Of the HTML entities only the apostrophe is turned back, so a heading with an
    // ampersand would not match its plain text.
    static const QRegularExpression re(QStringLiteral("<b>(?:<font[^>]*>)?([^<]*)<"));
    for (auto it = re.globalMatch(html); it.hasNext();)
        bold << it.next().captured(1).replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    // contains compares whole texts, so the blank after the colon in "Activities: " belongs to the
    // heading and must be kept.
    for (const char* heading :
         {"Activities: ", "Owner: ", "Lighting: ", "General Building Data:",
          "Fuels (Energy Consumption):", "Total (Trillion Btu)", "Per Worker (Million Btu)",
          "Lighting Equipment:", "Percent of Total Floorspace Lighted with Equip."})
        EXPECT_TRUE(bold.contains(QString::fromUtf8(heading))) << heading;
    for (const char* plain : {"Electricity", "Office, Warehouse", "2,321.76",
                              "Estimated Number of Buildings (Thousands)"})
        EXPECT_FALSE(bold.contains(QString::fromUtf8(plain))) << plain;
    for (const QString& b : bold)
        EXPECT_FALSE(b.startsWith(QStringLiteral("Export Note"))) << "the note is no heading";
}

TEST_F(Workbook, KeepsTextsAsTheyAreWritten) {
    // Quotes, formula signs and misplaced commas are texts of the user's set names and note;
    // the workbook holds them as typed and never as formulas.
    const QStringList texts{QStringLiteral("\"Big\" offices"), QStringLiteral("=1+2"),
                            QStringLiteral("12,34"),           QStringLiteral(",5"),
                            QStringLiteral("1.2.3"),           QStringLiteral("@sum")};
    const Sheet s =
        readTsv(convert(writeBook(QStringLiteral("texts.xlsx"),
                                  QStringLiteral("Export Note: ") + kNL + gridLine(texts)),
                        QStringLiteral("csv")));
    // Row 0 is the note and row 1 the texts. The empty cell after gridLine's last tab is trimmed,
    // so the whole row can be compared with the list.
    ASSERT_EQ(s.size(), 2);
    // The conversion writes values, so =1+2 held as a formula would come back as 3 and differ from
    // the typed text.
    EXPECT_EQ(s[1], texts);
}

// A window's table keeps its numbers at full precision in formats that show each as the window
// writes it: the spreadsheet shows the text of every number, with the mark of few surveyed
// buildings after it, and reads back the number itself.
TEST_F(Workbook, AWindowsTableShowsAsTheWindowWritesIt) {
    // The qualifier is needed: within this namespace plain Sheet is the list of rows that readTsv
    // returns.
    kesta::Sheet sheet;
    const struct {
        double value;
        Fmt format;
        bool marked;
    } numbers[] = {{229.6834, Fmt::One, false}, {.5, Fmt::Two, false},
                   {.04, Fmt::One, false},      {1234567.891, Fmt::Whole, false},
                   {12.3449, Fmt::One, true},   {-.25, Fmt::Two, false},
                   {0.3, Fmt::Whole, false}};
    for (const auto& n : numbers) {
        SheetCell c = figureCell(n.value, n.format);
        // The mark goes into the number format and not into the value, so the cell stays a number:
        // 12.3449 is shown with an asterisk and still read back as 12.3449.
        if (n.marked)
            c.numberFormat = markedFormat(c.numberFormat, QStringLiteral("*"));
        sheet.addRow({textCell(QStringLiteral("figure")), c, countCell(6751)});
    }
    const QString book = m_dir.filePath(QStringLiteral("window.xlsx"));
    QString error;
    ASSERT_TRUE(writeWorkbook(book, sheet, &error)) << error.toStdString();
    const Sheet shown = readTsv(convert(book, QStringLiteral("csv"), true));
    const Sheet values = readTsv(convert(book, QStringLiteral("csv")));
    // Must stop the test on a mismatch, because the loop uses the row number as an index into
    // numbers.
    ASSERT_EQ(shown.size(), qsizetype(std::size(numbers)));
    for (qsizetype r = 0; r < shown.size(); ++r) {
        const auto& n = numbers[r];
        SCOPED_TRACE(n.value);
        EXPECT_EQ(cell(shown, r, 1), format(n.value, n.format) + (n.marked ? u"*" : u""));
        EXPECT_DOUBLE_EQ(cell(values, r, 1).toDouble(), n.value);
        // A count cell shows a thousands comma, unlike the 6751 of a text export, which keeps the
        // form it has in the text.
        EXPECT_EQ(cell(shown, r, 2), QStringLiteral("6,751"));
    }
}

// Needs no spreadsheet program: the files themselves show what was written.
TEST(WorkbookFile, FailureLeavesTargetAndFolderAsTheyWere) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto writeText = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // show up. Sorting by name makes the list comparable with the fixed one below.
    auto files = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); };

    // A folder that is a regular file: nothing can be created below it, even by root.
    const QString blocker = writeText(QStringLiteral("plain"), "keep");
    QString error;
    const QString below = blocker + QStringLiteral("/KESTADAT.xlsx");
    EXPECT_FALSE(writeWorkbook(below, sampleExport(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("KESTADAT.xlsx"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(below));

    // An existing target survives a workbook that cannot be built (a cell beyond the
    // spreadsheet's 32,767 characters), and no temporary file is left beside it.
    const QString target = writeText(QStringLiteral("old.xlsx"), "old content");
    // Cleared so that the message of the first failure cannot be taken for one from the second.
    error.clear();
    EXPECT_FALSE(
        writeWorkbook(target, QStringLiteral("Export Note: ") + QString(40000, u'x'), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("32,767"))) << error.toStdString();
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old content"));
    // The same QFile is opened again after the target is replaced. open fails on a file that is
    // already open, and a handle kept from before could still show the old content.
    old.close();
    const QStringList before{QStringLiteral("old.xlsx"), QStringLiteral("plain")};
    EXPECT_EQ(files(), before);

    // A good export then replaces the target with a workbook (a zip container).
    EXPECT_TRUE(writeWorkbook(target, sampleExport(), &error)) << error.toStdString();
    // The same two names also show that a successful export leaves no temporary file behind.
    EXPECT_EQ(files(), before);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.read(4), QByteArray("PK\x03\x04", 4));
}

// Both helpers resolve the name in the same folder, so writeBook meets the file that writeText has
// just put there. LibreOffice then has to find the new note in it.
TEST_F(Workbook, ReplacedTargetHoldsTheNewExport) {
    const QString target = writeText(QStringLiteral("old.xlsx"), QStringLiteral("old content"));
    writeBook(QStringLiteral("old.xlsx"), sampleExport());
    const Sheet s = readTsv(convert(target, QStringLiteral("csv")));
    EXPECT_EQ(cell(s, 0, 0), QStringLiteral("Export Note: Bürohäuser über 5.000 m² – Größe"));
}

// The export's name decides its format whatever filter is left chosen: an ".xlsx" name under
// "Excel (*.xls)" is a workbook, an ".xls" name under the workbook filter the text, and the
// spreadsheet reads the same cells from both.
TEST_F(Workbook, TheNameDecidesAndTheSpreadsheetReadsBothAlike) {
    test::Program p(QString{});
    test::fillSample(p.st);
    showExport(p.ctx);
    exportSelectAll(p.ctx);
    const QString book = m_dir.filePath(QStringLiteral("chosen-as-excel.xlsx"));
    const QString text = m_dir.filePath(QStringLiteral("chosen-as-workbook.xls"));
    // The answer carries the index of the chosen filter before the path, so name and filter can be
    // made to disagree.
    p.user.answer(QStringLiteral("filter 0 ") + book);
    exportRun(p.ctx);
    // The export is shown again but nothing is selected anew, so the equal cells below also depend
    // on the selection lasting from the first export to the second.
    showExport(p.ctx);
    p.user.answer(QStringLiteral("filter 3 ") + text);
    exportRun(p.ctx);
    // One prompt for each export. A further one, such as an error message, would change the count,
    // and its text is printed.
    ASSERT_EQ(p.user.prompts.size(), 2u) << p.user.prompts.back().text.toStdString();

    QFile b(book), t(text);
    ASSERT_TRUE(b.open(QIODevice::ReadOnly) && t.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.read(4), QByteArray("PK\x03\x04", 4));
    EXPECT_EQ(t.read(13), QByteArray("Export Note: "));

    const Sheet fromBook = readTsv(convert(book, QStringLiteral("csv")));
    const Sheet fromText = readTsv(convert(text, QStringLiteral("csv"), false, true));
    ASSERT_GT(fromText.size(), 40);
    // Must hold before the loop, which indexes fromBook with the row numbers of fromText.
    ASSERT_EQ(fromBook.size(), fromText.size());
    for (qsizetype r = 0; r < fromText.size(); ++r)
        for (qsizetype c = 0; c < std::max(fromBook[r].size(), fromText[r].size()); ++c) {
            const QString want = cell(fromText, r, c), got = cell(fromBook, r, c);
            bool number = false;
            const double w = want.toDouble(&number);
            if (number)
                EXPECT_DOUBLE_EQ(got.toDouble(), w) << "row " << r << " column " << c;
            else
                EXPECT_EQ(got.toStdString(), want.toStdString()) << "row " << r << " column " << c;
        }
}

} // namespace
