// An exported file opened by a real spreadsheet program (LibreOffice, headless): the cells it
// reads are the ones the export meant.

#include "export/export_fixture.h"
#include "export/exportfile.h"
#include "support/fixture.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// Reads the CSV that the spreadsheet writes: comma-separated, texts in double quotes.
std::vector<QStringList> readCsv(const QString& text) {
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote character, so this pair is tested
            // before the closing quote: "a ""b""" is read as a "b". The extra step of i passes
            // over the second quote, which would otherwise end the field.
            if (c == QLatin1Char('"') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            row << field;
            rows.push_back(row);
            row.clear();
            field.clear();
        } else if (c != QLatin1Char('\r')) {
            // Outside quotes a carriage return is dropped, so a line that ends in CR LF closes its
            // row once, at the line feed. Inside quotes both characters stay in the field.
            field += c;
        }
    }
    // A last line without a line feed still becomes a row. After a final line feed both field and
    // row are empty, so no extra row is added and the row count stays exact.
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows.push_back(row);
    }
    return rows;
}

// A position past the end of the rows or of a row gives an empty text, so a short row compares
// like one with empty cells. Negative indices are not checked.
QString cell(const std::vector<QStringList>& rows, int r, int c) {
    if (r >= int(rows.size()) || c >= rows[r].size())
        return {};
    return rows[r].at(c);
}

TEST(Spreadsheet, OpensTheExportedFileCellByCell) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice is not installed (Debian package libreoffice-calc-nogui)";

    Program p(QString{});
    fillSample(p.st);
    showExport(p.ctx);
    exportSelectAll(p.ctx);
    // The comma must not split the note into two cells, and the ü comes back intact only if
    // writing and reading agree on UTF-8.
    p.st.exportWin.note = QStringLiteral("Offices, S\u00fcd");
    const QString file = p.folder.file(QStringLiteral("KESTADAT.xls"));
    // The file name is queued before exportRun, which takes it as the answer to its question.
    p.user.answer(file);
    exportRun(p.ctx);
    ASSERT_TRUE(QFile::exists(file));

    // The spreadsheet opens the file as tab-separated UTF-8 text, as its import asks for it,
    // and writes what it read as CSV.
    QTemporaryDir profile;
    QProcess office;
    office.setProgram(soffice);
    // The input filter is named outright because the file holds tab-separated text under an .xls
    // name. 9, 34 and 44 are the character codes of tab, double quote and comma. The separate
    // profile keeps the run apart from a LibreOffice the user has open.
    office.setArguments(
        {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
         QStringLiteral("--headless"),
         QStringLiteral("--infilter=Text - txt - csv (StarCalc):9,34,76,1"),
         QStringLiteral("--convert-to"),
         QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true"),
         QStringLiteral("--outdir"), p.folder.path(), file});
    office.start();
    ASSERT_TRUE(office.waitForFinished(180000)) << "soffice did not finish";
    // The converter keeps the base name and changes the extension, so KESTADAT.xls becomes
    // KESTADAT.csv in the output folder.
    QFile csv(p.folder.file(QStringLiteral("KESTADAT.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << office.readAllStandardError().toStdString();
    const std::vector<QStringList> rows = readCsv(QString::fromUtf8(csv.readAll()));

    // The line feed and carriage return pairs are one line break each.
    EXPECT_EQ(cell(rows, 0, 0), QStringLiteral("Export Note: Offices, S\u00fcd"));
    EXPECT_EQ(cell(rows, 1, 0), QString());
    EXPECT_EQ(cell(rows, 2, 0), QStringLiteral("Activities: "));
    EXPECT_EQ(cell(rows, 2, 1), QStringLiteral("Lodging, Office"));
    EXPECT_EQ(cell(rows, 10, 1), QStringLiteral("Any Gas Equipment, Electric Main Heating"));
    EXPECT_EQ(cell(rows, 14, 0), QStringLiteral("Windows/DSM: "));
    EXPECT_EQ(cell(rows, 16, 0), QStringLiteral("General Building Data:"));
    EXPECT_EQ(cell(rows, 17, 0), QStringLiteral("Estimated Number of Buildings (Thousands)"));
    EXPECT_EQ(cell(rows, 17, 1), QStringLiteral("1234.5")); // read as a number
    EXPECT_EQ(cell(rows, 22, 1), QStringLiteral("2703.1"));
    EXPECT_EQ(cell(rows, 25, 0), QStringLiteral("Fuels (Energy Consumption):"));
    EXPECT_EQ(cell(rows, 26, 0), QStringLiteral("Untitled"));
    EXPECT_EQ(cell(rows, 26, 4), QStringLiteral("W"));
    EXPECT_EQ(cell(rows, 28, 0), QStringLiteral("Site Electricity"));
    EXPECT_EQ(cell(rows, 28, 1), QStringLiteral("1234"));
    EXPECT_EQ(cell(rows, 28, 3), QStringLiteral("0.25"));
    EXPECT_EQ(cell(rows, 35, 0), QStringLiteral("Energy Expenditures:"));
    EXPECT_EQ(cell(rows, 42, 4), QStringLiteral("9.99")); // row 1 of the grid was left out
    EXPECT_EQ(cell(rows, 44, 0), QStringLiteral("Lighting Equipment:"));
    EXPECT_EQ(cell(rows, 50, 3), QStringLiteral("12.5"));
    // Rows count from 0, so 51 rows make row 50, checked just above, the last one.
    EXPECT_EQ(rows.size(), 51u);
}

} // namespace
