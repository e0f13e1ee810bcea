/*
 * Checks storing a building set from screen to database row and back. A test fills the display
 * texts and criteria boxes of a SetsProgram, queues the user's answers, and then runs storeCommand
 * or dostore, so the answers must be in place before the command starts. It then compares the
 * recorded prompts, the saved row and the refreshed screen with what is expected. Two
 * parameterized suites at the end send difficult names and box combinations through the same path,
 * and switch to another set and back to prove that the screen is restored from the record.
 */
#include "app/evaluate.h"
#include "sets/record.h"
#include "sets/sets_fixture.h"
#include "sets/setslist.h"

#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// Compared as a whole with the text of the name prompt, so the line breaks, the blank line before
// the hint and the spacing all count.
const QString kPrompt = QStringLiteral(
    "Enter a distinct name for this set of buildings:\r\n\r\nHint: It is useful to select a "
    "name that describes the building set (e.g., 'Federal Offices, South')");

// Display texts in the forms the store must parse: thousands separators ("4,806.40" gives 4806.4),
// no leading zero (".55" gives 0.55), and empty texts, which are stored as the number 0 just as
// ".00" is.
Texts officeTexts() {
    return {{"nblds", "4,806.40"},
            {"bldcount", "6751"},
            {"nworkers", "81,851"},
            {"sqft", "67,876"},
            {"PrimaryElec", "7,534.21"},
            {"siteElec", "2,494.77"},
            {"ng", "1,982.10"},
            {"fk", "351.08"},
            {"st", ".55"},
            {"mf", "5,431.93"},
            {"hw", ""},
            {"elexp", "40,123.45"},
            {"ngexp", "8,001.00"},
            {"fkexp", "1,001.50"},
            {"stexp", "12.00"},
            {"mfexp", "49,138.45"},
            {"hwexp", ".00"},
            {"bulbsblds", "3,001.20"},
            {"bulbsf", "12,345"},
            {"fluorblds", "4,401.00"},
            {"fluorsf", "60,001"},
            {"compactblds", "201.30"},
            {"compactsf", "1,234"},
            {"hidsblds", "501.00"},
            {"hidsf", "8,000"},
            {"otherblds", ".00"},
            {"othersf", ""}};
}

// Follows one set through the whole command: texts become numbers, ticked boxes become
// comma-separated lists, and the screen is then refilled from the saved row. The starting sort
// order and some boxes are set to values that differ from the expected result, so the checks at
// the end can tell a refreshed screen from an untouched one.
TEST(Store, WritesTheShownTextsAsNumbersAndTheCriteriaAsLists) {
    SetsProgram p;
    insertSet(p.db(), QStringLiteral("All Buildings"));
    showTexts(p.st, officeTexts());
    Criteria& b = p.st.boxes;
    b.set(G::PBA, 0, 0);
    // Ticked out of order on purpose of the check below: the stored list is "2,7,10", in numeric
    // order. Keeping the order of ticking, or sorting the numbers as text, would put 10 first.
    for (int i : {10, 2, 7})
        b.set(G::PBA, i, 1);
    b.set(G::bulbs, 3, 1); // lighting 0 stays ticked: "0" wins
    // With box 0 of Fuels cleared, the fuel column becomes "0" and the single fuels carry their
    // own lists: electricity "0" from its box 0, gas "2", and oil an empty text because none of
    // its boxes is ticked. Empty and "0" therefore mean different things in these columns.
    b.set(G::Fuels, 0, 0);
    b.set(G::Electricity, 0, 1);
    b.set(G::Gas, 2, 1);
    // Moves the sort menu off its first entry, so that finding entry 0 checked after the command
    // shows that storing resets the order.
    p.st.setSortMenu(QString::fromUtf16(sortOrders()[3].caption), 3);
    p.user.answer(QStringLiteral("Offices"));

    storeCommand(p.ctx);

    // Fatal on failure, because the lines below index the first prompt. A count of one also shows
    // that storing reported no error, since messages are recorded in the same list.
    ASSERT_EQ(p.user.prompts.size(), 1u);
    EXPECT_EQ(p.user.prompts[0].kind, QStringLiteral("input"));
    EXPECT_EQ(p.user.prompts[0].title, QStringLiteral("New Set"));
    EXPECT_EQ(p.user.prompts[0].text, kPrompt);

    const Snapshot r = p.row(QStringLiteral("Offices"));
    const std::pair<const char*, double> numbers[] = {
        {"nblds", 4806.4},        {"bldcount", 6751}, {"nworkers", 81851}, {"sqft", 67876},
        {"PrimaryElec", 7534.21}, {"st", 0.55},       {"hw", 0},           {"mf", 5431.93},
        {"elexp", 40123.45},      {"hwexp", 0},       {"bulbsf", 12345},   {"othersf", 0},
        {"compactblds", 201.3}};
    // The column name is streamed into the failure text, as the loop would otherwise not show
    // which pair differed.
    for (auto [c, v] : numbers)
        EXPECT_DOUBLE_EQ(r.number(QString::fromLatin1(c)), v) << c;
    const std::pair<const char*, const char*> lists[] = {
        {"pbas", "2,7,10"}, {"lights", "0"}, {"fuel", "0"}, {"electricity", "0"}, {"gas", "2"},
        {"oil", ""},        {"yrs", "0"},    {"dsms", "0"}, {"special", "0"},     {"owner", "0"}};
    for (auto [c, v] : lists)
        EXPECT_EQ(r.text(QString::fromLatin1(c)), QString::fromLatin1(v)) << c;

    // The stored set is selected and shown from its record, in alphabetical order again.
    EXPECT_EQ(p.st.listEntries(),
              (QStringList{QStringLiteral("All Buildings"), QStringLiteral("Offices")}));
    EXPECT_EQ(p.st.listSelectedText(), QStringLiteral("Offices"));
    // The text entered was "4,806.40"; losing the final zero shows that the panel was filled again
    // from the stored number.
    EXPECT_EQ(p.st.panel(PanelBox::nbuildings), QStringLiteral("4,806.4"));
    EXPECT_EQ(p.st.grid(0).cell(0, 0), QStringLiteral("Offices"));
    EXPECT_EQ(p.st.sortCaption(), QStringLiteral("&Sort by (Alphabetical)"));
    EXPECT_EQ(p.st.sortChecked(), 0);
    EXPECT_FALSE(p.st.hourglass());
    // Box 3 of bulbs was ticked when the set was stored, but the saved list was "0". Showing the
    // record therefore ticks lighting 0 and clears bulbs 3, so the screen agrees with what was
    // saved.
    EXPECT_TRUE(p.st.boxes.ticked(G::lighting, 0));
    EXPECT_FALSE(p.st.boxes.ticked(G::bulbs, 3));
}

// Covers the starting state of the boxes twice: first through criteriaList on a fresh Criteria,
// without a database, then through a stored row. The fuel-use columns give an empty list where the
// other criteria columns give "0".
TEST(Store, EveryAnyBoxTickedGivesZeroListsAndFuelOne) {
    Criteria b;
    for (const CriteriaColumn& c : criteriaColumns()) {
        const bool fuelUse = groupDef(c.group).kind == GroupKind::FuelUse;
        EXPECT_EQ(criteriaList(b, c), fuelUse ? QString() : QStringLiteral("0")) << c.column;
    }
    SetsProgram p;
    dostore(p.ctx, QStringLiteral("Everything"));
    // The fuel column is checked apart from the loop above because it holds a flag: "1" while the
    // starting state stands, "0" once box 0 of Fuels is cleared.
    EXPECT_EQ(p.row(QStringLiteral("Everything")).text(u"fuel"), QStringLiteral("1"));
    EXPECT_FALSE(p.row(QStringLiteral("Everything")).isNull(u"gas")); // empty, not missing
}

// Cancelling ends the command at once: one prompt, no row written, and the hourglass switched off
// again on this early way out.
TEST(Store, CancelAtThePromptStoresNothing) {
    SetsProgram p;
    p.user.answer(QStringLiteral("cancel"));
    storeCommand(p.ctx);
    EXPECT_EQ(p.count(), 0);
    EXPECT_EQ(p.user.prompts.size(), 1u);
    EXPECT_FALSE(p.st.hourglass());
}

// Two answers serve three recorded prompts, because the refusal in the middle is a message that
// takes no answer. The second answer, "cancel", is needed to leave the name prompt when it
// returns.
TEST(Store, AllBuildingsIsRefusedWhateverItsLetterCase) {
    for (const char* answer : {"All Buildings", "ALL buildings"}) {
        SetsProgram p;
        insertSet(p.db(), QStringLiteral("All Buildings"), {{"nblds", 99.0}});
        p.user.answer(QString::fromLatin1(answer));
        p.user.answer(QStringLiteral("cancel"));
        storeCommand(p.ctx);
        ASSERT_EQ(p.user.prompts.size(), 3u) << answer;
        EXPECT_EQ(p.user.prompts[1].title, QStringLiteral("Invalid Request"));
        EXPECT_EQ(p.user.prompts[1].text,
                  QStringLiteral("Sorry, the 'All Buildings' building set cannot be replaced."));
        EXPECT_EQ(p.user.prompts[2].title, QStringLiteral("New Set"));
        EXPECT_EQ(p.count(), 1);
        EXPECT_EQ(p.row(QStringLiteral("All Buildings")).number(u"nblds"), 99.0);
        EXPECT_FALSE(p.st.hourglass());
    }
}

// Three answers are needed: the clashing name, the refusal to replace, and a cancel for the name
// prompt that comes back. "no" and "cancel" must behave alike, and the old row keeps its 5.0.
TEST(Store, AnExistingNameAsksAndNoOrCancelBringsThePromptBack) {
    for (const char* reply : {"no", "cancel"}) {
        SetsProgram p;
        insertSet(p.db(), QStringLiteral("Offices"), {{"nblds", 5.0}});
        p.user.answer(QStringLiteral("offices")); // the lookup ignores letter case
        p.user.answer(QString::fromLatin1(reply));
        p.user.answer(QStringLiteral("cancel"));
        storeCommand(p.ctx);
        ASSERT_EQ(p.user.prompts.size(), 3u);
        EXPECT_EQ(p.user.prompts[1].kind, QStringLiteral("question"));
        EXPECT_EQ(p.user.prompts[1].title, QStringLiteral("Set Exists"));
        EXPECT_EQ(p.user.prompts[1].icon, User::Icon::Exclamation);
        // The question quotes the name as typed, "offices", although the stored set is spelled
        // "Offices".
        EXPECT_EQ(p.user.prompts[1].text,
                  QStringLiteral("offices data set already exists.  Do you want to replace it "
                                 "with the current set?"));
        EXPECT_EQ(p.user.prompts[2].title, QStringLiteral("New Set"));
        EXPECT_EQ(p.row(QStringLiteral("Offices")).number(u"nblds"), 5.0);
    }
}

// The old row holds 777 in every results column and a list of its own in pbas, so a column that
// the replacement skipped would still show its old value.
TEST(Store, YesReplacesEveryColumnOfTheSet) {
    SetsProgram p;
    Values old;
    for (const ResultsColumn& c : resultsColumns())
        old.emplace_back(c.column, 777.0);
    old.emplace_back("pbas", "1,2");
    insertSet(p.db(), QStringLiteral("Offices"), old);
    showTexts(p.st, {{"nblds", "12.30"}, {"bldcount", "15"}}); // every other text is empty
    p.user.answer(QStringLiteral("Offices"));
    p.user.answer(QStringLiteral("yes"));
    storeCommand(p.ctx);
    // One row is left: replacing must not add a second row under the same name.
    EXPECT_EQ(p.count(), 1);
    const Snapshot r = p.row(QStringLiteral("Offices"));
    EXPECT_DOUBLE_EQ(r.number(u"nblds"), 12.3);
    for (const ResultsColumn& c : resultsColumns()) {
        if (qstrcmp(c.column, "nblds") != 0 && qstrcmp(c.column, "bldcount") != 0) {
            EXPECT_EQ(r.number(QString::fromLatin1(c.column)), 0.0) << c.column;
        }
    }
    // The boxes were never touched in this test, so the old list "1,2" gives way to the "0" of the
    // starting state.
    EXPECT_EQ(r.text(u"pbas"), QStringLiteral("0"));
    // A stored set shown again carries one decimal in its building count.
    EXPECT_EQ(p.st.panel(PanelBox::nbuildings), QStringLiteral("12.3"));
}

// A `sets` table made by another tool may lack columns: each one the store cannot write is
// reported under "dostore" as the other columns' failures are, and the row is still saved
// with every column the table has.
TEST(Store, ColumnsTheTableLacksAreReportedAndTheRestSaved) {
    // One run of the test: the columns removed from the table before storing. The cases cover a
    // criteria list, the fuel flag, and a mix of two lists with a results number.
    struct Case {
        std::vector<const char*> dropped;
    };
    const Case cases[] = {{{"pbas"}}, {{"fuel"}}, {{"dsms", "electricity", "nblds"}}};
    for (const Case& c : cases) {
        SetsProgram p;
        {
            // The inner block ends the life of this Database object before the command runs, so
            // the altered table is in place when the store opens its own access to the file.
            Database db = Database::openFile(p.db());
            for (const char* column : c.dropped)
                db.exec(
                    QStringLiteral("alter table sets drop column [%1]").arg(QLatin1String(column)));
        }
        showTexts(p.st, {{"nblds", "12.30"}, {"bldcount", "15"}, {"sqft", "1,234"}});
        p.st.boxes.set(G::PBA, 0, 0);
        p.st.boxes.set(G::PBA, 4, 1);
        p.user.answer(QStringLiteral("Partial"));
        storeCommand(p.ctx);

        // The display that follows reads the set back and reports a missing list itself.
        QStringList texts;
        for (const auto& m : p.user.prompts)
            if (m.title == QLatin1String("dostore"))
                texts << m.text;
        // One report for each dropped column, neither merged nor repeated; the loop below then
        // requires each column name to occur in exactly one of them.
        EXPECT_EQ(texts.size(), static_cast<qsizetype>(c.dropped.size()));
        for (const char* column : c.dropped)
            EXPECT_TRUE(texts.filter(QLatin1String(column)).size() == 1)
                << column << ": " << texts.join(QLatin1Char('|')).toStdString();

        const Snapshot r = p.row(QStringLiteral("Partial"));
        EXPECT_EQ(r.number(u"sqft"), 1234.0);
        EXPECT_EQ(r.text(u"yrs"), QStringLiteral("0"));
        // The first case drops pbas itself, so its value can be checked only where the column
        // still exists.
        if (r.columns().contains(QStringLiteral("pbas"))) {
            EXPECT_EQ(r.text(u"pbas"), QStringLiteral("4"));
        }
        EXPECT_EQ(p.st.listSelectedText(), QStringLiteral("Partial"));
        EXPECT_FALSE(p.st.hourglass());
    }
}

// A database the user may only read: nothing can be stored, so the set that Show New Set
// evaluated stays on screen instead of the first stored set, and the list stays as it was.
TEST(Store, AReadOnlyDatabaseKeepsTheEvaluatedSetOnScreen) {
    // The order matters here: the set is inserted and the list loaded while the file can still be
    // written, and only then is the permission taken away. The two building counts tell the
    // sources apart: "6,751" with a separator comes from the stored set, "6027" without one from
    // the evaluation.
    SetsProgram p;
    insertSet(p.db(), QStringLiteral("All Buildings"), {{"nblds", 4806.4}, {"bldcount", 6751.0}});
    loadSetsList(p.ctx, QStringLiteral("[setname]"), QStringLiteral(" asc"));
    ASSERT_EQ(p.st.panel(PanelBox::bldcount), QStringLiteral("6,751"));
    QFile::setPermissions(p.db(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    showNewSet(p.ctx);
    // The single recorded prompt is the failure report, so showNewSet asks for no name; it tries
    // to store under the name it gives the set itself.
    ASSERT_EQ(p.prompts(), QStringList{QStringLiteral("dostore")});
    EXPECT_TRUE(p.user.prompts[0].text.contains(QStringLiteral("read-only")))
        << p.user.prompts[0].text.toStdString();
    EXPECT_EQ(p.st.panel(PanelBox::bldcount), QStringLiteral("6027"));
    EXPECT_EQ(p.st.panel(PanelBox::nbuildings), QStringLiteral("6.00")); // as evaluated
    // All three grids must agree on the name, as a partial refresh could leave one of them showing
    // the stored set.
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(p.st.grid(g).cell(0, 0), QStringLiteral("Untitled"));
    // No entry stays selected that is not on screen: a click on it shows it again.
    EXPECT_EQ(p.st.listEntries(), QStringList{QStringLiteral("All Buildings")});
    // The evaluated set has no entry in the list, so the selection is -1. Were entry 0 left
    // selected, the list would point to a set other than the one on screen.
    EXPECT_EQ(p.st.listSelected(), -1);
    EXPECT_FALSE(p.st.hourglass());

    // Store New Set: refused in the same way, the screen kept.
    p.user.prompts.clear();
    p.user.answer(QStringLiteral("Mine"));
    storeCommand(p.ctx);
    ASSERT_EQ(p.prompts(), (QStringList{QStringLiteral("New Set"), QStringLiteral("dostore")}));
    EXPECT_EQ(p.st.panel(PanelBox::bldcount), QStringLiteral("6027"));
    EXPECT_EQ(p.st.grid(0).cell(0, 0), QStringLiteral("Untitled"));
    EXPECT_EQ(p.count(), 1);
    // Choosing the entry brings the stored set back, which shows that reading still works after
    // the failed writes. It also sets the starting point for the last check, where a stored set is
    // on screen and its selection must survive.
    selectSetsEntry(p.ctx, 0);
    EXPECT_EQ(p.st.panel(PanelBox::bldcount), QStringLiteral("6,751"));

    // A stored set on screen stays selected when storing it under another name fails.
    p.user.answer(QStringLiteral("Other"));
    storeCommand(p.ctx);
    EXPECT_EQ(p.st.listSelected(), 0);
    EXPECT_EQ(p.st.panel(PanelBox::bldcount), QStringLiteral("6,751"));
}

// A name typed beyond 255 characters is refused, saying so, and the prompt comes back; 255 are
// taken. Characters as the user counts them: a surrogate pair is one.
TEST(Store, NamesBeyondTheLimitAreRefusedAndAskedForAgain) {
    // The pair cases repeat this character: 255 of them take 510 UTF-16 units and must still be
    // accepted, so comparing QString::size() with the limit would wrongly refuse them.
    const QString face = QString::fromUcs4(U"\U0001F600", 1); // two UTF-16 units
    const struct {
        const char* what;
        QString first; // the answer refused, or taken when it is no longer than the limit
        bool refused;
        QString count; // as the refusal states it
    } cases[] = {
        {"at the limit", QString(kSetNameMost, QLatin1Char('n')), false, {}},
        {"one over", QString(kSetNameMost + 1, QLatin1Char('n')), true, QStringLiteral("256")},
        {"far over", QString(100000, QLatin1Char('n')), true, QStringLiteral("100,000")},
        {"pairs at the limit", face.repeated(kSetNameMost), false, {}},
        {"pairs over", face.repeated(kSetNameMost + 1), true, QStringLiteral("256")},
    };
    const QString second = QStringLiteral("Short Name");
    for (const auto& c : cases) {
        for (const bool rename : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (rename ? " rename" : " store"));
            SetsProgram p;
            insertSet(p.db(), QStringLiteral("Offices"));
            // Loading the list puts Offices on screen, which gives renameSet a set to work on.
            loadSetsList(p.ctx, QStringLiteral("[setname]"), QStringLiteral(" asc"));
            p.user.answer(c.first);
            // Queued in all cases but used only after a refusal; when the first name is accepted,
            // this answer stays in the queue.
            p.user.answer(second);
            if (rename) {
                renameSet(p.ctx);
            } else {
                storeCommand(p.ctx);
            }
            const QString kept = c.refused ? second : c.first;
            // The binary collation makes the match exact, so a name saved with changed letter case
            // or cut short would not be found.
            EXPECT_EQ(
                p.rows(QStringLiteral("where setname = ? collate binary"), {kept}).recordCount(),
                1);
            // Storing adds a row beside Offices, giving 2, while renaming changes that row in
            // place, giving 1.
            EXPECT_EQ(p.count(), rename ? 1 : 2);
            const QString title =
                rename ? QStringLiteral("Rename Data Set") : QStringLiteral("New Set");
            if (c.refused) {
                ASSERT_EQ(p.prompts(),
                          (QStringList{title, QStringLiteral("Invalid Request"), title}));
                EXPECT_EQ(p.user.prompts[1].text,
                          QStringLiteral("Sorry, a building set name can have at most 255 "
                                         "characters; this one has ") +
                              c.count + QLatin1Char('.'));
                // The prompt comes back as it was first shown.
                EXPECT_EQ(p.user.prompts[2].text, p.user.prompts[0].text);
            } else {
                EXPECT_EQ(p.prompts(), QStringList{title});
            }
        }
    }
}

// Names that would change an SQL statement if they were spliced into it, or that stretch
// the text handling: each is stored, listed, shown, renamed and deleted like any other.
class Names : public ::testing::TestWithParam<QString> {};

// Takes one name through its whole life in a single program: stored, shown after a switch to
// another set, renamed, deleted. Each stage relies on the one before, since the rename acts on the
// set just selected and the delete on the renamed one.
TEST_P(Names, StoreListDisplayRenameDelete) {
    const QString name = GetParam();
    SetsProgram p;
    insertSet(p.db(), QStringLiteral("All Buildings"));
    insertSet(p.db(), QStringLiteral("Zoo"));
    p.st.boxes.set(G::PBA, 0, 0);
    p.st.boxes.set(G::PBA, 12, 1);
    showTexts(p.st, {{"nblds", "1.50"}, {"bldcount", "25"}});
    p.user.answer(name);
    storeCommand(p.ctx);
    // Two sets were inserted directly and the store adds the third. The tested names must
    // therefore differ from "All Buildings" and "Zoo", or the command would refuse the name or ask
    // about replacing.
    ASSERT_EQ(p.count(), 3);
    EXPECT_EQ(p.row(name).text(u"setname"), name);
    EXPECT_EQ(p.row(name).text(u"pbas"), QStringLiteral("12"));
    EXPECT_TRUE(p.st.listEntries().contains(name));
    EXPECT_EQ(p.st.listSelectedText(), name);
    EXPECT_EQ(p.st.grid(2).cell(0, 0), name);

    // Shown again from the list after another set.
    selectSetsEntry(p.ctx, static_cast<int>(p.st.listEntries().indexOf(QStringLiteral("Zoo"))));
    // Zoo was inserted without lists, so showing it ticks PBA 0. That wipes the boxes left from
    // storing, and the checks after the next selection can then pass only if the lists are read
    // back from the row.
    EXPECT_TRUE(p.st.boxes.ticked(G::PBA, 0));
    selectSetsEntry(p.ctx, static_cast<int>(p.st.listEntries().indexOf(name)));
    EXPECT_TRUE(p.st.boxes.ticked(G::PBA, 12));
    EXPECT_FALSE(p.st.boxes.ticked(G::PBA, 0));
    EXPECT_EQ(p.st.panel(PanelBox::nbuildings), QStringLiteral("1.5"));

    // Adds two characters, so a name of 253 reaches exactly the limit of 255 here. A longer
    // starting name would be refused at the rename prompt.
    const QString renamed = name + QStringLiteral(" 2");
    // A right click with Shift held opens the list's popup menu. The fixture keeps its handler in
    // lastPopup, and calling that with an index stands for choosing the entry: 0 renames, 1
    // deletes.
    setsListMouseDown(p.ctx, Qt::RightButton, Qt::ShiftModifier);
    // Checked before use because calling an empty handler would end the test run instead of
    // failing this one case.
    ASSERT_TRUE(p.user.lastPopup);
    p.user.answer(renamed);
    p.user.lastPopup(0);
    EXPECT_EQ(p.st.listSelectedText(), renamed);
    EXPECT_FALSE(p.st.listEntries().contains(name));
    EXPECT_EQ(p.row(renamed).text(u"pbas"), QStringLiteral("12"));
    EXPECT_EQ(p.st.grid(0).cell(0, 0), renamed);

    // Deleting asks for confirmation, so the answer must be queued before the menu entry is
    // chosen.
    p.user.answer(QStringLiteral("yes"));
    p.user.lastPopup(1);
    EXPECT_EQ(p.count(), 2);
    EXPECT_FALSE(p.st.listEntries().contains(renamed));
    // With the selected set gone, the selection moves to the first entry.
    EXPECT_EQ(p.st.listSelected(), 0);
}

// No name generator is passed, so the cases are numbered: GoogleTest accepts only letters, digits
// and underscores in test names, which these values would break.
INSTANTIATE_TEST_SUITE_P(
    Awkward, Names,
    ::testing::Values(QStringLiteral("Say \"hello\" to \"\"it\"\""), QStringLiteral("select"),
                      QStringLiteral("setname"), QStringLiteral("x\" or \"1\" = \"1"),
                      QStringLiteral("O'Brien'; drop table sets; --"),
                      QString(kSetNameMost - 2, QLatin1Char('w')), // renamed: the longest
                      QStringLiteral("Écoles à Zürich, Ærø og Þórshöfn — 東京")));

// The box states of each case, the lists they give, and the exact restore of both.
struct ListCase {
    // Also the source of the test's name, so it must stay unique after its spaces and punctuation
    // become underscores.
    const char* name;
    // Group, box index and new state, applied in this order on top of the starting state. Box 0
    // has to be cleared explicitly before the other boxes of its group count.
    std::vector<std::tuple<G, int, int>> states;
    std::vector<std::pair<const char*, const char*>> lists; // columns that are not "0"/""
};

// The first case changes nothing and so pins down the starting state. Elsewhere only the columns
// that differ are listed: "oil alone" expects fuel "0" and oil "1", while electricity and gas must
// come out empty. Ticking zones 1 to 5 still gives the full list "1,2,3,4,5" and not "0", because
// box 0 is cleared.
const ListCase kListCases[] = {
    {"starting", {}, {}},
    {"activities and dates",
     {{G::PBA, 0, 0},
      {G::PBA, 10, 1},
      {G::PBA, 2, 1},
      {G::PBA, 7, 1},
      {G::Theyr, 0, 0},
      {G::Theyr, 1, 1},
      {G::Theyr, 11, 1},
      {G::theRegion, 0, 0},
      {G::theRegion, 3, 1}},
     {{"pbas", "2,7,10"}, {"yrs", "1,11"}, {"regs", "3"}}},
    {"every size, zone and owner",
     {{G::thesize, 0, 0},
      {G::thesize, 1, 1},
      {G::thesize, 4, 1},
      {G::thesize, 8, 1},
      {G::zone, 0, 0},
      {G::zone, 1, 1},
      {G::zone, 2, 1},
      {G::zone, 3, 1},
      {G::zone, 4, 1},
      {G::zone, 5, 1},
      {G::owner, 0, 0},
      {G::owner, 4, 1}},
     {{"sizes", "1,4,8"}, {"zones", "1,2,3,4,5"}, {"owner", "4"}}},
    {"equipment and envelope",
     {{G::HeatEquip, 0, 0},
      {G::HeatEquip, 7, 1},
      {G::ac, 0, 0},
      {G::ac, 1, 1},
      {G::ac, 5, 1},
      {G::Material, 0, 0},
      {G::Material, 1, 1},
      {G::Material, 6, 1},
      {G::roof, 0, 0},
      {G::roof, 2, 1}},
     {{"heating", "7"}, {"cooling", "1,5"}, {"walls", "1,6"}, {"roofs", "2"}}},
    {"lighting and measures",
     {{G::lighting, 0, 0},
      {G::bulbs, 1, 1},
      {G::bulbs, 12, 1},
      {G::bulbs, 25, 1},
      {G::special, 0, 0},
      {G::special, 2, 1},
      {G::special, 5, 1},
      {G::DSM, 0, 0},
      {G::DSM, 3, 1},
      {G::DSM, 14, 1},
      {G::DSM, 16, 1}},
     {{"lights", "1,12,25"}, {"special", "2,5"}, {"dsms", "3,14,16"}}},
    {"fuel uses",
     {{G::Fuels, 0, 0}, {G::Electricity, 0, 1}, {G::Gas, 2, 1}, {G::Gas, 4, 1}},
     {{"fuel", "0"}, {"electricity", "0"}, {"gas", "2,4"}}},
    {"oil alone", {{G::Fuels, 0, 0}, {G::Oil, 1, 1}}, {{"fuel", "0"}, {"oil", "1"}}},
};

class Lists : public ::testing::TestWithParam<ListCase> {};

// Stores the boxes, compares every criteria column with the expected list, then shows another set
// and returns. Comparing the row catches a wrong list, and comparing the boxes afterwards catches
// a wrong reading of it.
TEST_P(Lists, StoredAndRestoredExactly) {
    SetsProgram p;
    // This set's lists differ from the starting state in several groups, so selecting it really
    // changes the boxes before Case is shown again.
    insertSet(p.db(), QStringLiteral("Other"),
              {{"pbas", "1,3"},
               {"yrs", "4"},
               {"dsms", "1"},
               {"lights", "2,3"},
               {"fuel", "0"},
               {"oil", "3"}});
    // A reference to the live boxes: the selections further down change what it sees. The copy
    // named wanted is taken before storing and keeps the original states for the comparison.
    Criteria& b = p.st.boxes;
    for (auto [g, i, s] : GetParam().states)
        b.set(g, i, s);
    const Criteria wanted = b;
    // Calls the store step directly with a name, so no prompt has to be answered.
    dostore(p.ctx, QStringLiteral("Case"));

    const Snapshot r = p.row(QStringLiteral("Case"));
    for (const CriteriaColumn& c : criteriaColumns()) {
        // The value a column has when its case does not mention it: empty for a fuel-use group,
        // "0" for the others. The loop below replaces it if the case lists that column.
        QString expected =
            groupDef(c.group).kind == GroupKind::FuelUse ? QString() : QStringLiteral("0");
        for (auto [col, l] : GetParam().lists)
            if (QLatin1String(col) == QLatin1String(c.column))
                expected = QString::fromLatin1(l);
        EXPECT_EQ(r.text(QString::fromLatin1(c.column)), expected) << c.column;
    }
    // Starts from "1", unlike the other columns, because box 0 of Fuels is ticked at the start.
    // Cases that clear it list fuel as "0".
    QString fuel = QStringLiteral("1");
    for (auto [col, l] : GetParam().lists)
        if (QLatin1String(col) == QLatin1String("fuel"))
            fuel = QString::fromLatin1(l);
    EXPECT_EQ(r.text(u"fuel"), fuel);

    selectSetsEntry(p.ctx, static_cast<int>(p.st.listEntries().indexOf(QStringLiteral("Other"))));
    selectSetsEntry(p.ctx, static_cast<int>(p.st.listEntries().indexOf(QStringLiteral("Case"))));
    // Goes through every box of all groups, not just those the case changed, so a box wrongly
    // ticked by the restore or left over from Other is found too.
    for (const GroupDef& d : allGroups())
        for (const BoxDef& box : d.boxes)
            EXPECT_EQ(b.state(d.id, box.index), wanted.state(d.id, box.index))
                << d.qname().toStdString() << "(" << box.index << ")";
    // Neither storing nor the two selections may have shown a message, which would point to a list
    // that could not be written or read.
    EXPECT_TRUE(p.prompts(QStringLiteral("message")).isEmpty())
        << p.prompts().join(QLatin1Char(',')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Boxes, Lists, ::testing::ValuesIn(kListCases), [](const auto& info) {
    // Turns the case name into a valid test name by replacing each character that is not a letter
    // or digit: "every size, zone and owner" becomes "every_size__zone_and_owner". The cast is
    // needed because isalnum is undefined for negative char values.
    std::string n = info.param.name;
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
});

} // namespace
