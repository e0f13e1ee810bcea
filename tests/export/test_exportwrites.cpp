// How "&Export" writes its file: the name decides the format whatever filter is chosen, a
// write that fails (a full disk, a target that is no regular file) is told and keeps the
// previous file and the window, a read-only program folder sends the dialog to the documents
// folder, and a good write is confirmed in the status bar.
#include "core/saving.h"
#include "export/export_fixture.h"
#include "export/exportfile.h"
#include "sets/compare.h"
#include "support/fixture.h"
#include "support/smallfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kesta;
using namespace kesta::test;

namespace {

const QByteArray kZip("PK\x03\x04", 4);
const QByteArray kText("Export Note: ");

struct Exporter {
    explicit Exporter(const QString& folder = {}) : program(QString{}) {
        if (!folder.isEmpty())
            program.ctx.folder = folder;
        fillSample(program.st);
        showExport(program.ctx);
        program.user.clipboardText = QStringLiteral("clipboard before");
    }
    // Presses "&Export" and answers the save dialog with `answer`.
    void run(const QString& answer) {
        program.user.prompts.clear();
        program.user.answer(answer);
        exportRun(program.ctx);
    }
    QStringList kinds() const {
        QStringList k;
        for (const auto& p : program.user.prompts)
            k << p.kind;
        return k;
    }
    Program program;
};

// ---- the name decides the format ----

struct FormatCase {
    int filter; // the filter left chosen in the dialog
    const char* name;
    bool workbook;
};

const FormatCase kFormats[] = {
    {0, "a.xls", false},      {0, "a.xlsx", true}, {0, "a.XLSX", true}, {0, "a.wks", false},
    {1, "b.wks", false},      {1, "b.xlsx", true}, {2, "c.txt", false}, {2, "c.Xlsx", true},
    {2, "c", false},          {3, "d.xlsx", true}, {3, "d.xls", false}, {3, "d.wks", false},
    {3, "d.xlsx.txt", false},
};

class NameDecides : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NameDecides, WorkbookOnlyForAnXlsxName) {
    const FormatCase& c = GetParam();
    Exporter e;
    const QString path = e.program.folder.file(QLatin1String(c.name));
    e.run(QStringLiteral("filter %1 %2").arg(c.filter).arg(path));
    ASSERT_EQ(e.kinds(), QStringList{QStringLiteral("file")});
    const QByteArray bytes = fileBytes(path);
    if (c.workbook)
        EXPECT_TRUE(bytes.startsWith(kZip)) << bytes.left(20).toStdString();
    else
        EXPECT_TRUE(bytes.startsWith(kText)) << bytes.left(20).toStdString();
    EXPECT_FALSE(e.program.st.exportWin.visible);
    EXPECT_EQ(folderEntries(e.program.folder.path()), QStringList{QLatin1String(c.name)});
}

INSTANTIATE_TEST_SUITE_P(Cases, NameDecides, ::testing::ValuesIn(kFormats), [](const auto& info) {
    std::string n = "filter" + std::to_string(info.param.filter) + "_" + info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

// ---- failures keep the previous file and the window ----

struct FailCase {
    const char* name;
    const char* target; // the file answered, in the folder
    const char* reason;
};

class ExportFails : public ::testing::TestWithParam<FailCase> {};

TEST_P(ExportFails, ToldWithTheReasonKeepingFileWindowAndClipboard) {
    const FailCase& c = GetParam();
    SmallFileSystem fs(8);
    const bool full = QByteArray(c.reason) == "No space left on device";
    if (full && !fs.mounted())
        GTEST_SKIP() << fs.why().toStdString();
    QTemporaryDir plain;
    const QString folder = full ? fs.path() : plain.path();
    const QByteArray old = "the previous export\n";
    {
        QFile keep(folder + QStringLiteral("/keep.xls"));
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write(old);
        QFile keepBook(folder + QStringLiteral("/keep.xlsx"));
        ASSERT_TRUE(keepBook.open(QIODevice::WriteOnly));
        keepBook.write(old);
    }
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), folder + QStringLiteral("/null.xls")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), folder + QStringLiteral("/null.xlsx")));
    if (full)
        fs.fill();
    const QStringList before = folderEntries(folder);

    Exporter e;
    exportSelectAll(e.program.ctx);
    const QString path = folder + u'/' + QLatin1String(c.target);
    e.run(path);

    ASSERT_EQ(e.kinds(), (QStringList{QStringLiteral("file"), QStringLiteral("message")}));
    const auto& box = e.program.user.prompts[1];
    EXPECT_EQ(box.title, kAppTitle);
    EXPECT_EQ(box.text.toStdString(),
              QStringLiteral("The file %1 could not be written: %2")
                  .arg(QDir::toNativeSeparators(path), QLatin1String(c.reason))
                  .toStdString());
    EXPECT_TRUE(e.program.st.exportWin.visible); // the window stays, as after other failures
    EXPECT_EQ(e.program.user.clipboardText, QStringLiteral("clipboard before"));
    EXPECT_TRUE(e.program.st.note().text.isEmpty());
    EXPECT_EQ(folderEntries(folder), before); // no temporary file left
    EXPECT_EQ(fileBytes(folder + QStringLiteral("/keep.xls")), old);
    EXPECT_EQ(fileBytes(folder + QStringLiteral("/keep.xlsx")), old);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/null.xls")).isSymLink());
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

const FailCase kFailures[] = {
    {"full_disk_text", "keep.xls", "No space left on device"},
    {"full_disk_workbook", "keep.xlsx", "No space left on device"},
    {"link_to_a_device_text", "null.xls", "it is a link to a device, not to a regular file"},
    {"link_to_a_device_workbook", "null.xlsx", "it is a link to a device, not to a regular file"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExportFails, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- confirmation and folders ----

TEST(ExportSaved, ConfirmedWithNameSizeAndPath) {
    Exporter e;
    const QString path = e.program.folder.file(QStringLiteral("KESTADAT.xls"));
    e.run(path);
    const qint64 size = QFileInfo(path).size();
    ASSERT_GT(size, 100);
    EXPECT_EQ(e.program.st.note().text,
              QStringLiteral("Saved KESTADAT.xls (%1)").arg(sizeText(size)));
    EXPECT_EQ(e.program.st.note().tip, QDir::toNativeSeparators(path));
    EXPECT_EQ(e.kinds(), QStringList{QStringLiteral("file")}); // no box besides the dialog

    // The next export proposes the folder this one saved into.
    QTemporaryDir other;
    e.run(other.filePath(QStringLiteral("second.xlsx")));
    EXPECT_EQ(e.program.st.note().text.left(19), QStringLiteral("Saved second.xlsx ("));
    showExport(e.program.ctx);
    e.run(QStringLiteral("third.xls"));
    ASSERT_EQ(e.program.user.prompts.size(), 1u);
    EXPECT_EQ(e.program.user.prompts[0].folder, QDir::cleanPath(other.path()));
    EXPECT_TRUE(QFile::exists(other.filePath(QStringLiteral("third.xls"))));
}

TEST(ExportSaved, ReadOnlyProgramFolderSendsTheDialogToTheDocuments) {
    ensureCoreApplication();
    ReadOnlyFolder ro;
    if (!ro.ok())
        GTEST_SKIP() << "no read-only folder can be made here: " << ro.why().toStdString();
    TemporaryHome home;
    Exporter e(ro.path());
    // The dialog's default name, accepted as it is offered.
    e.run(QStringLiteral("KESTADAT.xls"));
    ASSERT_EQ(e.kinds(), QStringList{QStringLiteral("file")});
    EXPECT_EQ(e.program.user.prompts[0].folder, home.documents());
    EXPECT_EQ(e.program.user.prompts[0].text, QStringLiteral("KESTADAT.xls"));
    EXPECT_TRUE(fileBytes(home.documents() + QStringLiteral("/KESTADAT.xls")).startsWith(kText));
    EXPECT_TRUE(folderEntries(ro.path()).isEmpty());
}

// The compare window's export saves the same way: its own folder, the name deciding the format,
// the confirmation, and a full disk told while the previous file stays.
TEST(CompareExport, SavesLikeTheExport) {
    Program p(QString{});
    CompareSheet sheet;
    sheet.sets = QStringList{QStringLiteral("Offices")};
    sheet.headings = QStringList{QStringLiteral("Offices")};
    sheet.rows = {QStringList{QStringLiteral("No.Buildings ('000):"), QStringLiteral("705.3")}};

    QTemporaryDir elsewhere;
    const QString book = elsewhere.filePath(QStringLiteral("sets.xlsx"));
    p.user.answer(QStringLiteral("filter 0 ") + book); // "Excel (*.xls)" left chosen
    EXPECT_EQ(exportCompare(p.ctx, sheet), book);
    EXPECT_TRUE(fileBytes(book).startsWith(kZip));
    EXPECT_EQ(p.st.note().text.left(17), QStringLiteral("Saved sets.xlsx ("));
    EXPECT_EQ(proposedFolder(p.ctx, QStringLiteral("compare")), QDir::cleanPath(elsewhere.path()));
    EXPECT_EQ(proposedFolder(p.ctx, QStringLiteral("export")),
              QDir::cleanPath(p.folder.path())); // each dialog its own

    SmallFileSystem fs(8);
    if (!fs.mounted())
        GTEST_SKIP() << fs.why().toStdString();
    ASSERT_TRUE(fs.put(QStringLiteral("keep.xls"), "old"));
    fs.fill();
    p.user.prompts.clear();
    p.user.answer(fs.file(QStringLiteral("keep.xls")));
    EXPECT_EQ(exportCompare(p.ctx, sheet), QString());
    ASSERT_EQ(p.user.prompts.size(), 2u);
    EXPECT_EQ(p.user.prompts[1].text, couldNotBeWritten(fs.file(QStringLiteral("keep.xls")),
                                                        QStringLiteral("No space left on device")));
    EXPECT_EQ(fileBytes(fs.file(QStringLiteral("keep.xls"))), QByteArray("old"));
    EXPECT_TRUE(p.st.note().text.isEmpty());
}

} // namespace
