// Names and notes holding tabs and line breaks in every tab-separated text: the character
// becomes a space inside its field, and every other field stays where it was.

#include "core/fields.h"
#include "export/copy.h"
#include "export/export_fixture.h"
#include "export/exportfile.h"
#include "export/text.h"
#include "export/workbook.h"
#include "results/shading.h"
#include "sets/compare.h"
#include "support/fixture.h"
#include "tables/tables.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

/// One writer of tab-separated text, with `name` put where a set's name (or the note) goes.
struct Writer {
    const char* what;
    std::function<QString(Program&, const QString&)> text;
};

QString mainExport(Program& p, const QString& name) {
    p.st.grid(0).setCell(0, 0, name);
    p.st.grid(1).setCell(0, 0, name);
    p.st.exportWin.note = name;
    p.st.exportWin.selected = {true, true, true, true, true, false};
    return exportText(p.ctx, true);
}

QString copied(Program& p, int command) {
    copyCommand(p.ctx, command);
    return p.user.clipboardText;
}

QString twoWayTableText(const QString& name) {
    TwoWayTable t;
    t.choice = defaultTableChoice();
    t.set = name;
    t.criteria = sampleCriteria();
    t.rows = {QStringLiteral("Office"), marginCaption()};
    t.cols = {QStringLiteral("South"), marginCaption()};
    t.cells.resize(4);
    return tableText(t);
}

QString compareText(const QString& name) {
    CompareSheet s;
    s.headings = {name, QStringLiteral("Offices"), QStringLiteral("Difference from ") + name};
    s.rows = {{QStringLiteral("No.Buildings ('000):"), QStringLiteral("705.3"),
               QStringLiteral("1.0"), QStringLiteral("-704.3")}};
    return compareCopyText(s);
}

const Writer kWriters[] = {
    {"export", mainExport},
    {"copy all grids",
     [](Program& p, const QString& name) {
         p.st.grid(0).setCell(0, 0, name);
         return copied(p, 0);
     }},
    {"copy current grid",
     [](Program& p, const QString& name) {
         p.st.setTab2Front(2);
         p.st.grid(2).setCell(0, 0, name);
         return copied(p, 1);
     }},
    {"copy selection",
     [](Program& p, const QString& name) {
         p.st.setTab2Front(0);
         p.st.grid(0).setCell(0, 0, name);
         p.st.grid(0).setSelection({1, 2, 2, 3});
         return copied(p, 2);
     }},
    {"table copy and export", [](Program&, const QString& name) { return twoWayTableText(name); }},
    {"compare copy and export", [](Program&, const QString& name) { return compareText(name); }},
};

/// Names holding the characters that end a field or a line, and the name each is written as.
struct NameCase {
    const char* name;
    const char* written;
};
const NameCase kNames[] = {
    {"Big\tOffices", "Big Offices"},    {"Big\rOffices", "Big Offices"},
    {"Big\nOffices", "Big Offices"},    {"Big\r\nOffices", "Big  Offices"},
    {"Big\n\rOffices", "Big  Offices"}, {"\tOffices\n", " Offices "},
    {"A\tB\rC\nD", "A B C D"},
};

TEST(Fields, EveryWriterKeepsItsColumnsAndWritesTheCharacterAsASpace) {
    for (const Writer& w : kWriters)
        for (const NameCase& n : kNames) {
            SCOPED_TRACE(std::string(w.what) + ": " + n.written);
            Program given(QString{}), plain(QString{});
            fillSample(given.st);
            fillSample(plain.st);
            const QString written = QString::fromLatin1(n.written);
            const QString got = w.text(given, QString::fromLatin1(n.name));
            // The same text as that of the name written with spaces: the same fields in the
            // same lines, the writer's own separators untouched.
            const QString want = w.text(plain, written);
            ASSERT_TRUE(want.contains(written));
            EXPECT_EQ(got.toStdString(), want.toStdString());
        }
}

TEST(Fields, ValuesWithoutBreaksStayAsTheyAre) {
    for (const char* v : {"", "Offices", "\"Big\" offices, 1-25%", "B\u00fcros S\u00fcd"})
        EXPECT_EQ(asField(QString::fromUtf8(v)), QString::fromUtf8(v)) << v;
    EXPECT_EQ(joinFields({QStringLiteral("a\tb"), QString(), QStringLiteral("c\r\n")}),
              QStringLiteral("a b\t\tc  "));
}

// The workbook is laid out from the export's text: a name holding a tab stays in one cell.
TEST(Fields, TheWorkbookKeepsANameInOneCell) {
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        GTEST_SKIP() << "unzip is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto part = [&](const QString& book, const char* name) {
        QProcess p;
        p.start(unzip, {QStringLiteral("-p"), book, QLatin1String(name)});
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    for (const NameCase& n : kNames) {
        SCOPED_TRACE(n.written);
        QStringList sheets, strings;
        for (const char* name : {n.name, n.written}) {
            Program p(QString{});
            fillSample(p.st);
            const QString book = dir.filePath(QStringLiteral("book%1.xlsx").arg(sheets.size()));
            QString error;
            ASSERT_TRUE(writeWorkbook(book, mainExport(p, QString::fromLatin1(name)), &error))
                << error.toStdString();
            sheets << part(book, "xl/worksheets/sheet1.xml");
            strings << part(book, "xl/sharedStrings.xml");
        }
        ASSERT_FALSE(sheets[1].isEmpty());
        EXPECT_EQ(sheets[0], sheets[1]);
        EXPECT_EQ(strings[0], strings[1]);
        EXPECT_TRUE(strings[0].contains(QStringLiteral(">%1<").arg(QLatin1String(n.written))))
            << strings[0].toStdString();
    }
}

} // namespace
