#include "sets/sets_fixture.h"
#include "sets/setslist.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// The figures are the sort columns of the table. The tests put them into the database and also
// compute the expected orders from them, so both sides start from the same numbers.
struct Row {
    const char* name;
    double nblds, sqft, mf, nworkers, siteElec, ng, fk, mfexp;
};
// Every order below sorts these four differently from at least one other order.
const Row kRows[] = {
    {"Alpha", 10, 400, 90, 50, 30, 20, 1, 500},
    {"beta", 40, 100, 60, 10, 50, 5, 8, 300},
    {"Delta", 20, 300, 30, 90, 10, 40, 3, 900},
    {"Gamma", 30, 200, 120, 20, 25, 10, 4, 100},
};

// The rows go in without a load of the list, so a test sees them only after it calls loadSetsList
// or sortCommand.
void insertRows(const SetsProgram& p) {
    for (const Row& r : kRows)
        insertSet(p.db(), QString::fromLatin1(r.name),
                  {{"nblds", r.nblds},
                   {"sqft", r.sqft},
                   {"mf", r.mf},
                   {"nworkers", r.nworkers},
                   {"siteElec", r.siteElec},
                   {"ng", r.ng},
                   {"fk", r.fk},
                   {"mfexp", r.mfexp}});
}

// One expected sort order: the menu item, the caption while it is active, the SQL expression and
// direction, and the same calculation in C++. The ampersands mark the menu's access keys and are
// part of the compared text.
struct Order {
    const char* item;
    const char* caption;
    const char* expr;
    const char* dir;
    std::function<double(const Row&)> key; // nullptr: by name
};

// The position in this table is the command number passed to sortCommand, so entries have to stand
// in the same order as in sortOrders(). Expressions are compared letter by letter, so [MF] and
// [mf] are not interchangeable here although both name the same column.
const Order kOrders[] = {
    {"&Alphabetical", "&Sort by (Alphabetical)", "[setname]", " asc", nullptr},
    {"Number of &Blds", "&Sort by (Number of Buildings)", "[nblds]", " desc",
     [](const Row& r) { return r.nblds; }},
    {"Total &Floorspace", "&Sort by (Floorspace)", "[sqft]", " desc",
     [](const Row& r) { return r.sqft; }},
    {"&Total Energy", "&Sort by (Total Energy)", "[MF]", " desc",
     [](const Row& r) { return r.mf; }},
    {"Btus per &Sq.Ft.", "&Sort by (Btus per Sq.Ft)", "([mf] / [sqft])", " desc",
     [](const Row& r) { return r.mf / r.sqft; }},
    {"Btus per &Worker", "&Sort by (Btus per Worker)", "([mf] / [nworkers])", " desc",
     [](const Row& r) { return r.mf / r.nworkers; }},
    {"&Electricity per Sq. Ft.", "&Sort by (Electricity per Sq.Ft.)", "([siteElec] / [sqft])",
     " desc", [](const Row& r) { return r.siteElec / r.sqft; }},
    {"Natural &Gas per Sq. Ft.", "&Sort by (Natural Gas per Sq.Ft.)", "([NG] / [sqft])", " desc",
     [](const Row& r) { return r.ng / r.sqft; }},
    {"Fuel &Oil per Sq. Ft.", "&Sort by (Fuel Oil per Sq.Ft.)", "([fk] / [sqft])", " desc",
     [](const Row& r) { return r.fk / r.sqft; }},
    {"Total E&lectricity", "&Sort by (Total Electricity)", "[siteElec]", " desc",
     [](const Row& r) { return r.siteElec; }},
    {"Total &Natural Gas", "&Sort by (Total Natural Gas)", "[NG]", " desc",
     [](const Row& r) { return r.ng; }},
    {"Total &Fuel Oil", "&Sort by (Total Fuel Oil)", "([fk])", " desc",
     [](const Row& r) { return r.fk; }},
    {"Energy &Cost per Sq. Ft.", "&Sort by (Energy Cost per Sq.Ft.)", "([mfexp]/[sqft])", " desc",
     [](const Row& r) { return r.mfexp / r.sqft; }},
    {"Total Energy C&ost", "&Sort by (Total Energy Cost)", "([mfexp])", " desc",
     [](const Row& r) { return r.mfexp; }},
};

// Works out the order without the database. For electricity per square foot the keys are Alpha
// 30/400 = 0.075, beta 50/100 = 0.5, Delta 10/300 = 0.033 and Gamma 25/200 = 0.125, which gives
// beta, Gamma, Alpha, Delta.
QStringList expected(const Order& o) {
    std::vector<Row> rows(std::begin(kRows), std::end(kRows));
    // An empty std::function tests false, which sends the alphabetical order to the other branch.
    // All orders with a key run from the largest value down.
    if (o.key)
        std::sort(rows.begin(), rows.end(),
                  [&](const Row& a, const Row& b) { return o.key(a) > o.key(b); });
    else
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            // Letter case has to be ignored, or the lower-case "beta" would come after "Gamma"
            // instead of second.
            return QString::fromLatin1(a.name).compare(QString::fromLatin1(b.name),
                                                       Qt::CaseInsensitive) < 0;
        });
    QStringList out;
    for (const Row& r : rows)
        out << QString::fromLatin1(r.name);
    return out;
}

// The match is exact, including letter case. A name that is not listed gives -1, the value that
// also stands for no selection.
int indexOf(const MainState& st, const char* name) {
    return static_cast<int>(st.listEntries().indexOf(QString::fromLatin1(name)));
}

TEST(SetsList, TheFourteenOrders) {
    // This has to stop the test on a mismatch, since the loop below indexes sortOrders() by
    // positions of kOrders.
    ASSERT_EQ(sortOrders().size(), std::size(kOrders));
    SetsProgram p;
    insertRows(p);
    // Delta is selected once, before the loop, and every sort has to carry it along. It stands at
    // entry 2 by name, at 1 by floorspace and at 3 by total energy, so keeping the index instead
    // of the set would show up.
    loadSetsList(p.ctx, QStringLiteral("[setname]"), QStringLiteral(" asc"));
    selectSetsEntry(p.ctx, indexOf(p.st, "Delta"));
    for (size_t i = 0; i < std::size(kOrders); ++i) {
        const Order& o = kOrders[i];
        const SortOrder& s = sortOrders()[i];
        EXPECT_EQ(QString::fromUtf16(s.item), QString::fromLatin1(o.item));
        EXPECT_EQ(QString::fromUtf16(s.caption), QString::fromLatin1(o.caption));
        EXPECT_EQ(QString::fromUtf16(s.expr), QString::fromLatin1(o.expr));
        EXPECT_EQ(QString::fromUtf16(s.dir), QString::fromLatin1(o.dir));

        sortCommand(p.ctx, static_cast<int>(i));
        EXPECT_EQ(p.st.listEntries(), expected(o)) << o.item;
        EXPECT_EQ(p.st.sortCaption(), QString::fromLatin1(o.caption));
        EXPECT_EQ(p.st.sortChecked(), static_cast<int>(i));
        // Each sort also puts its statement on the clipboard, for example "Select [setname] from
        // sets order by [nblds] desc".
        EXPECT_EQ(p.user.clipboardText, QStringLiteral("Select [setname] from sets order by ") +
                                            QString::fromLatin1(o.expr) +
                                            QString::fromLatin1(o.dir));
        // The set shown before stays selected and is shown again.
        EXPECT_EQ(p.st.listSelectedText(), QStringLiteral("Delta")) << o.item;
        EXPECT_EQ(p.st.grid(0).cell(0, 0), QStringLiteral("Delta"));
    }
}

// A load keeps the row that was selected, also among rows of one name; only a list whose rows
// are not known falls back on the name, where the last of equal names wins.
TEST(SetsList, ALoadSelectsTheSameRowOrTheFirstEntry) {
    SetsProgram p;
    insertRows(p);
    // The two sets share a name and differ only in their number of buildings, 4 and 5. By name
    // they follow the four rows, as entries 4 and 5.
    insertSet(p.db(), QStringLiteral("Twin"), {{"nblds", 4.0}});
    insertSet(p.db(), QStringLiteral("Twin"), {{"nblds", 5.0}});
    loadSetsList(p.ctx, QStringLiteral("[setname]"), QStringLiteral(" asc"));
    EXPECT_EQ(p.st.listSelected(), 0);
    EXPECT_EQ(p.st.grid(1).cell(0, 0), QStringLiteral("Alpha"));
    // Each case gives the entry selected before a load, whether the list still knows its rows, and
    // the entry expected afterwards. With -1 nothing is selected, and the load takes the first
    // entry.
    const struct {
        int selected;
        bool rowsKnown;
        int after;
    } cases[] = {{4, true, 4}, {5, true, 5}, {2, true, 2}, {4, false, 5}, {-1, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << (c.rowsKnown ? " by row" : " by name"));
        loadSetsList(p.ctx, QStringLiteral("[setname]"), QStringLiteral(" asc"));
        // Setting the same names again makes the list forget which rows they came from. With entry
        // 4 selected, the load can then only look for "Twin" and ends at 5.
        if (!c.rowsKnown)
            p.st.setListEntries(p.st.listEntries());
        p.st.setListSelected(c.selected);
        loadSetsList(p.ctx, QStringLiteral("[setname]"), QStringLiteral(" asc"));
        EXPECT_EQ(p.st.listSelected(), c.after);
    }
    // The row shown is the one selected: its own figures.
    selectSetsEntry(p.ctx, 4);
    loadSetsList(p.ctx, QStringLiteral("[setname]"), QStringLiteral(" asc"));
    // A look-up by name could show the other Twin, whose figure is 5.
    EXPECT_EQ(p.st.panel(PanelBox::nbuildings), QStringLiteral("4.0"));
}

// Any of the three buttons opens the pop-up with Shift, but a further modifier prevents it. The
// plain right-click that does open it in the window is handled by the list widget, not by this
// function.
TEST(SetsList, ShiftAloneOpensThePopup) {
    SetsProgram p;
    const std::tuple<Qt::MouseButton, Qt::KeyboardModifiers, bool> cases[] = {
        {Qt::LeftButton, Qt::ShiftModifier, true},
        {Qt::RightButton, Qt::ShiftModifier, true},
        {Qt::MiddleButton, Qt::ShiftModifier, true},
        {Qt::RightButton, Qt::NoModifier, false},
        {Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, false},
        {Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier, false},
    };
    for (auto [button, mods, opens] : cases) {
        p.user.prompts.clear();
        setsListMouseDown(p.ctx, button, mods);
        ASSERT_EQ(p.user.prompts.size(), opens ? 1u : 0u);
        if (opens) {
            EXPECT_EQ(p.user.prompts[0].title, QStringLiteral("popupmsg2"));
            EXPECT_EQ(p.user.lastPopupItems,
                      (QStringList{QStringLiteral("Rename"), QStringLiteral("Delete")}));
        }
    }
}

// Six sets in descending order of total energy: All Buildings 1000, Gamma 120, Alpha 90, beta 60,
// Delta 30, Untitled 5. The order differs from the alphabetical one, so a command that falls back
// to sorting by name is noticed.
struct Fixture {
    SetsProgram p;
    Fixture() {
        insertRows(p);
        insertSet(p.db(), QStringLiteral("All Buildings"), {{"mf", 1000.0}});
        insertSet(p.db(), QStringLiteral("Untitled"), {{"mf", 5.0}});
        sortCommand(p.ctx, 3); // total energy
        p.user.prompts.clear();
    }
    void select(const char* name) { selectSetsEntry(p.ctx, indexOf(p.st, name)); }
    // Opens the pop-up and picks from it: 0 renames, 1 deletes. The pop-up is itself recorded as a
    // prompt, so what the command asks or refuses comes after it.
    void choose(int item) {
        setsListMouseDown(p.ctx, Qt::RightButton, Qt::ShiftModifier);
        p.user.lastPopup(item);
    }
};

TEST(SetsList, ProtectedSetsAreRefused) {
    for (const char* name : {"Untitled", "All Buildings"})
        for (int item : {0, 1}) {
            // A new fixture for each pair keeps one command from affecting the next.
            Fixture f;
            f.select(name);
            f.p.user.prompts.clear();
            f.choose(item);
            ASSERT_EQ(f.p.user.prompts.size(), 2u); // the pop-up and the refusal
            EXPECT_EQ(f.p.user.prompts[1].title, QStringLiteral("Invalid Request"));
            EXPECT_EQ(f.p.user.prompts[1].text,
                      QStringLiteral("Sorry, the '") + QString::fromLatin1(name) +
                          QStringLiteral("' building set cannot be renamed or deleted."));
            EXPECT_EQ(f.p.count(), 6);
            EXPECT_EQ(f.p.st.listSelectedText(), QString::fromLatin1(name));
        }
}

TEST(SetsList, DeleteAsksAndKeepsTheOrder) {
    Fixture f;
    f.select("Gamma");
    // Any answer but yes has to leave the set in place; here the count stays at 6.
    f.p.user.answer(QStringLiteral("no"));
    f.choose(1);
    EXPECT_EQ(f.p.count(), 6);
    ASSERT_EQ(f.p.user.prompts.size(), 2u);
    EXPECT_EQ(f.p.user.prompts[1].title, QStringLiteral("Delete Data Set"));
    EXPECT_EQ(f.p.user.prompts[1].icon, User::Icon::Exclamation);
    EXPECT_EQ(f.p.user.prompts[1].text,
              QStringLiteral("Are you sure you want to Permanently Remove the Gamma data set from "
                             "the list?\r\n\r\nThis action CANNOT be undone (NOTE: The underlying "
                             "data are not affected)."));

    f.p.user.answer(QStringLiteral("yes"));
    f.choose(1);
    EXPECT_EQ(f.p.count(), 5);
    EXPECT_EQ(
        f.p.st.listEntries(),
        (QStringList{QStringLiteral("All Buildings"), QStringLiteral("Alpha"),
                     QStringLiteral("beta"), QStringLiteral("Delta"), QStringLiteral("Untitled")}));
    // The deleted set was the selected one, so the selection goes to the first entry and that set
    // is shown.
    EXPECT_EQ(f.p.st.listSelected(), 0);
    EXPECT_EQ(f.p.st.grid(0).cell(0, 0), QStringLiteral("All Buildings"));
    EXPECT_EQ(f.p.st.sortChecked(), 3);
}

TEST(SetsList, RenameMovesTheSetToItsPlaceInTheCurrentOrder) {
    Fixture f;
    f.select("Gamma");
    f.p.user.answer(QStringLiteral("Zeta"));
    f.choose(0);
    ASSERT_GE(f.p.user.prompts.size(), 2u);
    EXPECT_EQ(f.p.user.prompts[1].title, QStringLiteral("Rename Data Set"));
    EXPECT_EQ(f.p.user.prompts[1].text, QStringLiteral("Enter a new name for the Gamma data set:"));
    EXPECT_EQ(f.p.st.listSelectedText(), QStringLiteral("Zeta"));
    // The energy of 120 is unchanged, so the set stays behind All Buildings with 1000. Sorted by
    // name, "Zeta" would be last, at entry 5.
    EXPECT_EQ(f.p.st.listSelected(), 1); // second by total energy
    EXPECT_EQ(f.p.st.grid(2).cell(0, 0), QStringLiteral("Zeta"));
    EXPECT_EQ(f.p.st.sortCaption(), QStringLiteral("&Sort by (Total Energy)"));

    // Only the letter case of its own name changes: still the same set.
    f.p.user.answer(QStringLiteral("ZETA"));
    // The check for names already taken has to leave out the set being renamed, or "ZETA" would be
    // refused because of "Zeta".
    f.choose(0);
    EXPECT_EQ(f.p.st.listSelectedText(), QStringLiteral("ZETA"));
    EXPECT_EQ(f.p.count(), 6);
}

TEST(SetsList, RenameRefusesShortTakenAndProtectedNames) {
    // The flag tells whether a message follows. Cancelling and names of one or two letters end
    // quietly, while a name in use is refused whatever its letter case, as "BETA" is because of
    // "beta".
    const std::pair<const char*, bool> answers[] = {{"cancel", false},  {"ab", false},
                                                    {"x", false},       {"BETA", true},
                                                    {"untitled", true}, {"All Buildings", true}};
    for (auto [answer, refused] : answers) {
        Fixture f;
        f.select("Gamma");
        f.p.user.answer(QString::fromLatin1(answer));
        f.choose(0);
        EXPECT_EQ(f.p.row(QStringLiteral("Gamma")).text(u"setname"), QStringLiteral("Gamma"))
            << answer;
        EXPECT_EQ(f.p.count(), 6);
        // Two prompts are the pop-up and the question for the name; a refusal adds the third.
        ASSERT_EQ(f.p.user.prompts.size(), refused ? 3u : 2u) << answer;
        if (refused) {
            EXPECT_EQ(f.p.user.prompts[2].title, QStringLiteral("Invalid Request"));
        }
    }
}

} // namespace
