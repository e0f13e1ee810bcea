// The criteria and results texts, the export window's routines and file, and the Copy menu.

#include "export/copy.h"
#include "export/export_fixture.h"
#include "export/exportfile.h"
#include "export/text.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// Opened without text translation, so the \n\r and \r\n line ends reach the comparison as they are
// on disk. A file that cannot be opened gives a marker text, which no expected text equals, where
// an empty string could pass for an empty file.
QString fileText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

// ---- criteria text ----

struct LineCase {
    const char* name;
    std::vector<std::tuple<G, int, int>> ticks;
    int line; // 0-12
    // The part after the heading's tab: for "Owner: \tAny Owner" this would be "Any Owner".
    const char* text;
};

class CriteriaLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CriteriaLine, GroupText) {
    MainState st;
    for (auto [g, i, s] : GetParam().ticks)
        st.boxes.set(g, i, s);
    const QStringList lines = criteriaText(st).split(kNL);
    ASSERT_EQ(lines.size(), 15); // thirteen lines, the blank line, and nothing after the last NL
    // section() with start 1 returns what follows the first tab, so the heading is dropped. The
    // headings themselves are checked by the whole-text tests further down.
    EXPECT_EQ(lines.at(GetParam().line).section(QLatin1Char('\t'), 1).toStdString(),
              GetParam().text);
}

// A new state has its "any" boxes ticked, so a case that wants its ticks listed first sets box 0
// of the group, or the Fuels or lighting box, to 0. Cases that leave it alone, such as
// any_fuels_wins, show that the "any" phrase then hides the other ticks. In the fuel cases gas
// comes before electricity and oil, whatever the order of the ticks.
const LineCase kLineCases[] = {
    {"any_activity", {}, 0, "Any Actvity"},
    {"activities_in_index_order",
     {{G::PBA, 0, 0}, {G::PBA, 14, 1}, {G::PBA, 1, 1}},
     0,
     "Education, Vacant"},
    {"nothing_ticked", {{G::zone, 0, 0}}, 3, ""},
    {"greyed_any_box_is_not_any", {{G::zone, 0, 2}, {G::zone, 2, 1}}, 3, "Zone 2"},
    {"greyed_box_is_listed", {{G::ac, 0, 0}, {G::ac, 3, 2}}, 7, "Individual A/Cs"},
    {"all_fuel_phrases",
     {{G::Fuels, 0, 0}, {G::Electricity, 0, 1}, {G::Gas, 0, 1}, {G::Oil, 0, 1}},
     8,
     "Any Gas Equipment, Any Electric Equipment, Any Fuel Oil Equipment"},
    {"fuel_uses_by_fuel",
     {{G::Fuels, 0, 0}, {G::Oil, 4, 1}, {G::Electricity, 3, 1}, {G::Gas, 1, 1}, {G::Gas, 2, 1}},
     8,
     "Gas Main Heating, Gas Secondary Heating, Electric Cooling, Fuel Oil Water Heating"},
    {"any_fuels_wins", {{G::Electricity, 1, 1}}, 8, "Any Fuels"},
    {"lighting_bare_captions",
     {{G::lighting, 0, 0}, {G::bulbs, 1, 1}, {G::bulbs, 21, 1}},
     11,
     "None, None"},
    {"any_lighting_hides_special",
     {{G::special, 0, 0}, {G::special, 5, 1}},
     11,
     "Any Lighting Equipment"},
    {"dsm", {{G::DSM, 0, 0}, {G::DSM, 15, 1}}, 12, "No Windows/DSM Used"},
};

// The name becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores and wants no duplicates. New cases must keep to that.
INSTANTIATE_TEST_SUITE_P(Cases, CriteriaLine, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CriteriaText, AllAnyPhrasesWithHeadings) {
    MainState st;
    // Compared as one string, so the order of the lines, the headings, the tabs and the closing
    // blank line are fixed as well as the phrases.
    EXPECT_EQ(criteriaText(st), QStringLiteral("Activities: \tAny Actvity\n\r"
                                               "Owner: \tAny Owner\n\r"
                                               "Regions: \tAny Region\n\r"
                                               "Climate Zones: \tAny Zone\n\r"
                                               "Construction Dates: \tAny Construction Date\n\r"
                                               "Building Size (Thousand Sq. Ft. Floorspace): "
                                               "\tAny Size\n\r"
                                               "Heating Equipment: \tAny Heating Equipment\n\r"
                                               "Cooling Equipment: \tAny Cooling Equipment\n\r"
                                               "Fuel Types: \tAny Fuels\n\r"
                                               "Exterior Wall Materials: \tAny Exterior Wall "
                                               "Material\n\r"
                                               "Roofing Materials: \tAny Roof Material\n\r"
                                               "Lighting: \tAny Lighting Equipment\n\r"
                                               "Windows/DSM: \tAny Windows or DSM Equipment\n\r"
                                               "\n\r"));
}

TEST(CriteriaText, Sample) {
    MainState st;
    fillSample(st);
    EXPECT_EQ(criteriaText(st), sampleCriteria());
}

TEST(ResultsSection, SectionsOfTheSampleAndOutOfRange) {
    Program p(QString{});
    fillSample(p.st);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(resultsSection(p.ctx, s), sampleSection(s)) << "section " << s;
    // The numbers just outside 0 to 3 give an empty text, and the check after them makes sure that
    // no section put a prompt before the user.
    EXPECT_EQ(resultsSection(p.ctx, 4), QString());
    EXPECT_EQ(resultsSection(p.ctx, -1), QString());
    EXPECT_TRUE(p.user.prompts.empty());
}

// ---- the export window ----

TEST(ExportWindow, FirstShowingSelectsCriteriaAndLaterShowingsKeepTheState) {
    Program p(QString{});
    showExport(p.ctx);
    // A reference, so the checks below read the window's state as it is after each later call.
    const ExportState& w = p.st.exportWin;
    EXPECT_TRUE(w.loaded && w.visible);
    EXPECT_EQ(w.note, QString());
    EXPECT_EQ(w.selected, (std::array<bool, 6>{true, false, false, false, false, false}));

    exportSelectAll(p.ctx);
    // The answer is queued before the call that asks for it. The prompt speaks of 25 characters,
    // but the note is not cut: all 55 characters are still there after the window is cancelled and
    // shown again.
    p.user.answer(QStringLiteral("my note that is much longer than twenty-five characters"));
    exportAddNote(p.ctx);
    exportCancel(p.ctx);
    EXPECT_FALSE(w.visible);
    showExport(p.ctx);
    EXPECT_TRUE(w.visible);
    EXPECT_EQ(w.note, QStringLiteral("my note that is much longer than twenty-five characters"));
    EXPECT_EQ(w.selected, (std::array<bool, 6>{true, true, true, true, true, true}));

    // An ASSERT, because prompts[0] must not be read from an empty list. The single entry also
    // shows that selecting all, cancelling and showing again ask nothing.
    ASSERT_EQ(p.user.prompts.size(), 1u);
    EXPECT_EQ(p.user.prompts[0].kind, QStringLiteral("input"));
    EXPECT_EQ(p.user.prompts[0].title, QStringLiteral("Notation"));
    EXPECT_EQ(p.user.prompts[0].text,
              QStringLiteral("Enter a brief (25 chars) note to describe the set of fields you are "
                             "going to export.\n\r\n\rThe note will be exported to the first "
                             "cell of the spreadsheet.\n\r\n\r"));

    exportAddNote(p.ctx); // no answer queued: Cancel gives the empty note
    EXPECT_EQ(w.note, QString());
}

TEST(ExportWindow, SaveDialogOffersNameSuffixAndFilters) {
    const User::SaveRequest r = exportSaveRequest();
    EXPECT_EQ(r.defaultName, QStringLiteral("KESTADAT.xls"));
    EXPECT_EQ(r.defaultSuffix, QStringLiteral("xls"));
    // The order counts: a save answer carries the chosen filter as an index, and the workbook
    // filter is index 3 in the FilterUser cases below.
    EXPECT_EQ(r.filters,
              (QStringList{QStringLiteral("Excel (*.xls)"), QStringLiteral("Lotus (*.wks)"),
                           QStringLiteral("All Files (*.*)"),
                           QStringLiteral("Excel Workbook (*.xlsx)")}));
    // One entry for each flag in ExportState::selected, at the same index, so entry 0 is the
    // criteria flag that the first showing sets.
    EXPECT_EQ(exportEntries().size(), 6);
    EXPECT_EQ(exportEntries().at(5), QStringLiteral("Reliability (Standard Errors)"));
    EXPECT_EQ(exportEntries().at(0), QStringLiteral("Criteria (Activity, Owner, Vintage, etc.)"));
}

struct ExportCase {
    const char* name;
    std::array<bool, 6> selected;
    // UTF-8 bytes. Where a hex escape is followed by a letter from a to f, the literal has to be
    // split, as before "den", or the escape would swallow the d and e.
    const char* note;
    std::vector<const char*> answers; // "@" stands for the program folder
    std::vector<const char*> prompts; // kinds of prompt shown, in order
    const char* file;                 // where the file is expected, relative to the folder
    // A function pointer, so the text is built when the case runs, and nullptr can mark the cases
    // that must leave no file.
    QString (*content)();             // expected file text, nullptr when no file is written
    bool exported;                    // clipboard set and window hidden
};

// A text that no export produces. Finding it afterwards proves that the clipboard was not touched.
const QString kClipboardBefore = QStringLiteral("clipboard before");

// Each selected list names five flags and the sixth is left false. Without the criteria flag a
// question comes before the save dialog. It asks whether to cancel the export, so "yes" stops,
// while "no" and "cancel" go on. With nothing selected the note decides: "abc" reaches the save
// dialog and writes the note line alone, while "ab" ends after the question and its queued file
// name is never used.
const ExportCase kExportCases[] = {
    {"criteria_only",
     {true, false, false, false, false},
     "",
     {"KESTADAT.xls"},
     {"file"},
     "KESTADAT.xls",
     []() -> QString { return QStringLiteral("Export Note: \n\r\n\r") + sampleCriteria(); },
     true},
    {"everything",
     {true, true, true, true, true},
     "B\xc3\xbcros im S\xc3\xbc"
     "den",
     {"@/out.wks"},
     {"file"},
     "out.wks",
     []() -> QString {
         return QStringLiteral("Export Note: B\u00fcros im S\u00fcden\n\r\n\r") + sampleCriteria() +
                sampleSection(0) + sampleSection(1) + sampleSection(2) + sampleSection(3);
     },
     true},
    {"sections_in_fixed_order_without_criteria",
     {false, false, false, true, true},
     "",
     {"no", "@/x.txt"},
     {"question", "file"},
     "x.txt",
     []() -> QString {
         // Flag n stands for section n - 1, as flag 0 is the criteria: flags 3 and 4 give sections
         // 2 and 3.
         return QStringLiteral("Export Note: \n\r\n\r") + sampleSection(2) + sampleSection(3);
     },
     true},
    {"nothing_with_a_note",
     {false, false, false, false, false},
     "abc",
     {"cancel", "@/note.xls"},
     {"question", "file"},
     "note.xls",
     []() -> QString { return QStringLiteral("Export Note: abc\n\r\n\r"); },
     true},
    {"nothing_and_no_note",
     {false, false, false, false, false},
     "ab",
     {"no", "@/never.xls"},
     {"question"},
     "never.xls",
     nullptr,
     false},
    {"yes_to_the_criteria_question",
     {false, true, false, false, false},
     "note",
     {"yes", "@/never.xls"},
     {"question"},
     "never.xls",
     nullptr,
     false},
    {"save_dialog_cancelled",
     {true, true, false, false, false},
     "note",
     {"cancel"},
     {"file"},
     "KESTADAT.xls",
     nullptr,
     false},
    {"target_folder_not_writable",
     {true, false, false, false, false},
     "note",
     {"@/plainfile/KESTADAT.xls"},
     {"file", "message"},
     "plainfile/KESTADAT.xls",
     nullptr,
     false},
};

class Export : public ::testing::TestWithParam<ExportCase> {};

TEST_P(Export, FileClipboardAndWindow) {
    const ExportCase& c = GetParam();
    Program p(QString{});
    fillSample(p.st);
    showExport(p.ctx);
    // Comes after showExport, because the first showing leaves the criteria alone selected and the
    // case needs its own choice.
    exportSelectionChanged(p.ctx, c.selected);
    p.st.exportWin.note = QString::fromUtf8(c.note);
    p.user.clipboardText = kClipboardBefore;
    {
        // An ordinary file where one case expects a folder, so plainfile/KESTADAT.xls cannot be
        // created whatever rights the test runs with. The braces close it before the export
        // starts.
        QFile plain(p.folder.file(QStringLiteral("plainfile")));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    for (const char* a : c.answers)
        p.user.answer(QString::fromUtf8(a).replace(QLatin1Char('@'), p.folder.path()));

    exportRun(p.ctx);

    QStringList kinds;
    for (const auto& pr : p.user.prompts)
        kinds << pr.kind;
    QStringList expectedKinds;
    for (const char* k : c.prompts)
        expectedKinds << QLatin1String(k);
    EXPECT_EQ(kinds, expectedKinds);

    const QString path = p.folder.file(QLatin1String(c.file));
    if (c.content) {
        const QString expected = c.content();
        // The file ends with one \r\n more than the clipboard text.
        EXPECT_EQ(fileText(path), expected + QStringLiteral("\r\n"));
        EXPECT_EQ(p.user.clipboardText, expected);
    } else {
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(p.user.clipboardText, kClipboardBefore);
    }
    // The window closes only after a finished export. After a refusal, a cancelled dialog or a
    // failed write it stays open, and selection and note are kept in either case, so the user can
    // try again.
    EXPECT_EQ(p.st.exportWin.visible, !c.exported);
    EXPECT_EQ(p.st.exportWin.selected, c.selected);
    EXPECT_EQ(p.st.exportWin.note, QString::fromUtf8(c.note));
    // Only the export file itself is written; no temporary is left behind.
    QStringList written = QDir(p.folder.path()).entryList(QDir::Files);
    // Made by the test itself, so it is taken out before the folder is compared with the one file
    // expected.
    written.removeAll(QStringLiteral("plainfile"));
    EXPECT_EQ(written, c.content ? QStringList{QLatin1String(c.file)} : QStringList{});

    // The wording is checked for the kinds that occurred; which kinds occur, and in what order,
    // was settled by the comparison above.
    for (const auto& pr : p.user.prompts) {
        if (pr.kind == QLatin1String("question")) {
            EXPECT_EQ(pr.title, QStringLiteral("Selection Criteria Not Included"));
            EXPECT_EQ(pr.text, QStringLiteral("You should always include the Selection Criteria "
                                              "as part of the exported data set.\n\r\n\rCancel "
                                              "export?"));
            EXPECT_EQ(pr.icon, User::Icon::Warning);
        }
        if (pr.kind == QLatin1String("file")) {
            EXPECT_EQ(pr.text, QStringLiteral("KESTADAT.xls"));
        }
        if (pr.kind == QLatin1String("message")) {
            EXPECT_TRUE(pr.text.contains(QDir::toNativeSeparators(path))) << pr.text.toStdString();
            // At least 31 characters beyond the path, so the message has to say something about
            // the failure and not just name the file. The words themselves are left open.
            EXPECT_GT(pr.text.size(), QDir::toNativeSeparators(path).size() + 30);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Export, ::testing::ValuesIn(kExportCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Export, ReplacesAnExistingFile) {
    Program p(QString{});
    fillSample(p.st);
    showExport(p.ctx);
    const QString path = p.folder.file(QStringLiteral("KESTADAT.xls"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Longer than the new text, so writing over the start of the old file without shortening
        // it would leave a tail of x and fail the comparison.
        old.write(QByteArray(5000, 'x'));
    }
    p.user.answer(path);
    exportRun(p.ctx);
    EXPECT_EQ(fileText(path),
              QStringLiteral("Export Note: \n\r\n\r") + sampleCriteria() + QStringLiteral("\r\n"));
}

TEST(Export, WorkbookChoiceWritesARealWorkbookAndTheTextToTheClipboard) {
    Program p(QString{});
    fillSample(p.st);
    showExport(p.ctx);
    const QString path = p.folder.file(QStringLiteral("KESTADAT.xlsx"));
    p.user.answer(path);
    exportRun(p.ctx);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(2), QByteArray("PK")); // a zip container, not the text
    // The clipboard gets the same plain text as in a text export, even though the file is a
    // workbook.
    EXPECT_EQ(p.user.clipboardText, QStringLiteral("Export Note: \n\r\n\r") + sampleCriteria());
    EXPECT_FALSE(p.st.exportWin.visible);
}

// Chooses the name given and the filter given, whatever the name's extension.
class FilterUser final : public User {
public:
    FilterUser(QString path, int filter) : m_path(std::move(path)), m_filter(filter) {}
    Reply message(const QString&, const QString&, Buttons, Icon, Reply) override {
        return Reply::Ok;
    }
    QString input(const QString&, const QString&, const QString&) override { return {}; }
    // Returns the same path and filter index each time, so a case can pair a name with a filter
    // that does not match it.
    std::optional<SaveAnswer> saveFile(const SaveRequest&) override {
        return SaveAnswer{m_path, m_filter};
    }
    void popup(const QString&, const QStringList&, std::function<void(int)>) override {}
    void setClipboard(const QString& text) override { clipboard_ = text; }
    QString clipboard() override { return clipboard_; }
    // Declared noreturn, so it has to leave by an exception; returning would be undefined
    // behaviour.
    [[noreturn]] void fatal(const QString& text) override { throw Error(text); }
    QString clipboard_;

private:
    QString m_path;
    int m_filter;
};

TEST(Export, TheNameDecidesAWorkbookWhateverTheFilter) {
    struct Case {
        const char* name;
        int filter;
        bool workbook;
    };
    const Case cases[] = {
        {"book.xlsx", 0, true}, {"book.XLSX", 1, true}, {"book.xlsx", 2, true},
        {"text.xls", 0, false}, {"text.wks", 1, false}, {"text.txt", 2, false},
        {"text.xls", 3, false}, // the name decides, also against the workbook filter
    };
    Program p(QString{});
    fillSample(p.st);
    showExport(p.ctx);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " filter " + std::to_string(c.filter));
        const QString path = p.folder.file(QLatin1String(c.name));
        // Some names occur in several cases, book.xlsx with filters 0 and 2 for instance. Without
        // the removal a file left by an earlier round could pass for the result of this one.
        QFile::remove(path);
        FilterUser user(path, c.filter);
        // The state is shared by the rounds while the user is new in each, so the clipboard
        // checked below can only come from this round. exportRun works here although an earlier
        // round has already hidden the window.
        Context ctx{p.st, user, p.folder.path()};
        exportRun(ctx);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Thirteen bytes, the length of "Export Note: ". That is enough to tell the text from a
        // zip container, which starts with PK.
        const QByteArray head = f.read(13);
        EXPECT_EQ(head.startsWith("PK"), c.workbook);
        if (!c.workbook) {
            EXPECT_EQ(head, QByteArray("Export Note: "));
        }
        EXPECT_EQ(user.clipboard_, QStringLiteral("Export Note: \n\r\n\r") + sampleCriteria());
    }
}

// ---- the Copy menu ----

TEST(Copy, AllGridsAndCurrentGrid) {
    Program p(QString{});
    fillSample(p.st);
    copyCommand(p.ctx, 0);
    // The same pieces as a full export, but without the note line in front and without the closing
    // \r\n of the file.
    EXPECT_EQ(p.user.clipboardText, sampleCriteria() + sampleSection(0) + sampleSection(1) +
                                        sampleSection(2) + sampleSection(3));
    for (int tab = 0; tab < 3; ++tab) {
        p.st.setTab2Front(tab);
        copyCommand(p.ctx, 1);
        // The panel goes along with whichever grid is in front: tab 0 gives sections 0 and 1, tab
        // 2 gives sections 0 and 3.
        EXPECT_EQ(p.user.clipboardText,
                  sampleCriteria() + sampleSection(0) + sampleSection(tab + 1))
            << "tab " << tab;
    }
}

struct SelectionCase {
    const char* name;
    Grid::Range range;
    const char* text;
};

class CopySelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(CopySelection, Text) {
    Program p(QString{});
    fillSample(p.st);
    p.st.setTab2Front(0);
    p.st.grid(0).setSelection(GetParam().range);
    // Overwritten by any copy, so a command that does nothing fails with this text in the message.
    p.user.clipboardText = kClipboardBefore;
    copyCommand(p.ctx, 2);
    EXPECT_EQ(p.user.clipboardText.toStdString(), GetParam().text);
}

const SelectionCase kSelectionCases[] = {
    {"one_cell", {2, 3, 2, 3}, "\r\n\tUntitled\tT\tS\r\n\tSite Electricity\t1,234.00\t.25\r\n"},
    {"column_1_shows_twice",
     {1, 1, 2, 2},
     "\r\n\tUntitled\tT\tT\tB\r\n\t\t\t\t\r\n\tSite Electricity\t1,234.00\t1,234.00\t5.50\r\n"},
    {"range_given_backwards",
     {2, 4, 2, 3},
     "\r\n\tUntitled\tT\tS\tW\r\n\tSite Electricity\t1,234.00\t.25\t12.00\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, CopySelection, ::testing::ValuesIn(kSelectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Copy, SelectionOfTheLightingGrid) {
    Program p(QString{});
    fillSample(p.st);
    p.st.setTab2Front(2);
    p.st.grid(2).setSelection({5, 3, 5, 3});
    copyCommand(p.ctx, 2);
    // Columns 0 and 1 are empty in row 5 but keep their tabs, which puts three tabs before 12.5:
    // one that opens the line and one after each empty cell.
    EXPECT_EQ(p.user.clipboardText, QStringLiteral("\r\n\tUntitled\t\t\r\n\t\t\t12.5\r\n"));
}

} // namespace
