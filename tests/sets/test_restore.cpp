/*
 * Checks how stored criteria lists are turned back into ticked boxes, at two levels. restoreGroup
 * is given one column name and its list text, and reports a damaged list under the title of the
 * routine concerned. setchex works from the selected list entry, reads that set's row, restores
 * its columns in a fixed order and gathers what went wrong into a single message. The tests tick
 * some boxes beforehand, run one of the two and compare the outcome through ticked, since a
 * restore must clear old ticks as well as set new ones.
 */
#include "sets/restore.h"
#include "sets/sets_fixture.h"
#include "sets/setslist.h"

#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

using Boxes = std::vector<std::pair<G, int>>;

// Results come in the order of the groups passed and then of each group's box definitions. Callers
// compare with ==, so expected lists must be written in that same order.
Boxes ticked(const Criteria& b, const std::vector<G>& groups) {
    Boxes out;
    for (G g : groups)
        for (const BoxDef& box : groupDef(g).boxes)
            if (b.ticked(g, box.index))
                out.emplace_back(g, box.index);
    return out;
}

struct ReadCase {
    const char* column;
    const char* list;
    G group;
    Boxes before;      // ticked before the restore
    Boxes after;       // ticked in the group (and its any box's group) afterwards
    const char* error; // title of the one message expected, or nullptr
};

// The title belongs to the reading routine, not to the column: zones and walls both report as
// setregs. An empty list is an error for pbas but is accepted for regs and lights, where it just
// leaves nothing ticked. Parts that name a box are ticked even if others fail, so "3,99" still
// ticks 3. For lights, "0" ticks the any box, which lives in the separate group lighting.
const ReadCase kReads[] = {
    {"pbas",
     "2,7,10",
     G::PBA,
     {{G::PBA, 0}, {G::PBA, 3}},
     {{G::PBA, 2}, {G::PBA, 7}, {G::PBA, 10}},
     nullptr},
    {"pbas", "0", G::PBA, {{G::PBA, 5}}, {{G::PBA, 0}}, nullptr},
    {"pbas", "", G::PBA, {{G::PBA, 0}}, {}, "setpbas"},
    {"pbas", "3,99", G::PBA, {}, {{G::PBA, 3}}, "setpbas"},
    {"yrs", "1,11", G::Theyr, {{G::Theyr, 0}}, {{G::Theyr, 1}, {G::Theyr, 11}}, nullptr},
    {"yrs", "x", G::Theyr, {}, {}, "setyrserr"},
    {"cooling", "1,5", G::ac, {{G::ac, 0}, {G::ac, 8}}, {{G::ac, 1}, {G::ac, 5}}, nullptr},
    {"regs", "", G::theRegion, {{G::theRegion, 0}}, {}, nullptr},
    {"zones", "1,9", G::zone, {}, {{G::zone, 1}}, "setregs"},
    {"walls", "1,x", G::Material, {}, {{G::Material, 1}}, "setregs"},
    {"heating", "2,3", G::HeatEquip, {}, {{G::HeatEquip, 2}, {G::HeatEquip, 3}}, nullptr},
    {"roofs", "9", G::roof, {{G::roof, 0}}, {}, "setroofs"},
    {"sizes", "0", G::thesize, {{G::thesize, 8}}, {{G::thesize, 0}}, nullptr},
    {"owner", "1,3", G::owner, {{G::owner, 0}}, {{G::owner, 1}, {G::owner, 3}}, nullptr},
    {"dsms", "3,14", G::DSM, {{G::DSM, 0}}, {{G::DSM, 3}, {G::DSM, 14}}, nullptr},
    {"dsms", "17", G::DSM, {}, {}, "setdsm"},
    {"electricity", "0", G::Electricity, {{G::Fuels, 0}}, {{G::Electricity, 0}}, nullptr},
    {"gas", "2,4", G::Gas, {{G::Gas, 1}}, {{G::Gas, 2}, {G::Gas, 4}}, nullptr},
    {"oil", "5", G::Oil, {}, {}, "setoil"},
    {"lights", "0", G::bulbs, {{G::bulbs, 3}, {G::bulbs, 20}}, {{G::lighting, 0}}, nullptr},
    {"lights",
     "1,12,25",
     G::bulbs,
     {{G::lighting, 0}},
     {{G::bulbs, 1}, {G::bulbs, 12}, {G::bulbs, 25}},
     nullptr},
    {"lights", "", G::bulbs, {{G::lighting, 0}}, {}, nullptr},
    {"lights", "30", G::bulbs, {}, {}, "setlights"},
    {"special", "2,5", G::special, {{G::special, 0}}, {{G::special, 2}, {G::special, 5}}, nullptr},
    {"special", "0", G::special, {{G::special, 1}}, {{G::special, 0}}, nullptr},
};

TEST(Restore, EachReadingTicksExactlyTheListedBoxes) {
    for (const ReadCase& c : kReads) {
        SetsProgram p;
        Criteria& b = p.st.boxes;
        const G any = groupDef(c.group).anyGroup;
        // The any box may sit in another group, as lighting does for bulbs. Both groups are then
        // watched, so a tick left behind in either one shows up.
        const std::vector<G> groups =
            any == c.group ? std::vector<G>{c.group} : std::vector<G>{any, c.group};
        // A fresh state already has boxes ticked, so they are cleared first and c.before alone
        // decides what the restore finds. ticked returns its own vector, which makes it fine to
        // change the boxes inside the loop.
        for (auto [g, i] : ticked(b, groups))
            b.set(g, i, 0);
        // Cleared before c.before is applied, because the electricity case ticks this box on
        // purpose to see the restore untick it.
        if (groupDef(c.group).kind == GroupKind::FuelUse)
            b.set(G::Fuels, 0, 0);
        for (auto [g, i] : c.before)
            b.set(g, i, 1);
        restoreGroup(p.ctx, QString::fromLatin1(c.column), QString::fromLatin1(c.list));
        const std::string where = std::string(c.column) + " \"" + c.list + "\"";
        EXPECT_EQ(ticked(b, groups), c.after) << where;
        if (groupDef(c.group).kind == GroupKind::FuelUse) {
            EXPECT_FALSE(b.ticked(G::Fuels, 0)) << where;
        }
        if (c.error) {
            // The count is asserted before the first prompt is read; without a prompt the index
            // would be out of range.
            ASSERT_EQ(p.user.prompts.size(), 1u) << where;
            EXPECT_EQ(p.user.prompts[0].title, QString::fromLatin1(c.error)) << where;
        } else {
            EXPECT_TRUE(p.user.prompts.empty()) << where;
        }
    }
}

// The message names the selected entry, so a list entry has to be set and selected first. Part 3
// is a valid box, which leaves 99 as the one part quoted.
TEST(Restore, AnIndexBeyondTheGroupIsReportedWithTheEngineText) {
    SetsProgram p;
    p.st.setListEntries({QStringLiteral("Offices")});
    p.st.setListSelected(0);
    restoreGroup(p.ctx, QStringLiteral("pbas"), QStringLiteral("3,99"));
    ASSERT_EQ(p.user.prompts.size(), 1u);
    EXPECT_EQ(p.user.prompts[0].text,
              QStringLiteral("The stored criteria of Offices are damaged: Control array element "
                             "'99' doesn't exist (list pbas, part \"99\")."));
}

// A damaged list is reported once for its routine, however many of its parts name no box;
// the parts that name boxes are still ticked.
TEST(Restore, ADamagedListIsReportedOnce) {
    struct Case {
        const char* column;
        QString list;
        const char* title;
        QString message; // after "The stored criteria of Damaged are damaged: "
        Boxes after;     // ticked in the group afterwards
    };
    // 10,000 characters without a comma, so a routine that splits at commas sees one huge part.
    // The message quotes its first 60 characters and then three dots.
    const QString garbage = QStringLiteral("x%;").repeated(3334).left(10000);
    const QString commas = QStringLiteral("q,").repeated(5000);
    // The first bad part is quoted with its own error and the rest are only counted. "3,17,14,0x"
    // quotes 17 and counts 0x as 1 more part. For lights, 5000 times q and the final 99 make 5001
    // bad parts, hence 5000 more. The count for regs fits a routine that takes every second
    // character: after the 2 it meets 5000 characters of the garbage, the first being x, so 4999
    // more.
    const Case cases[] = {
        {"pbas",
         commas + QStringLiteral("7"),
         "setpbas",
         QStringLiteral("Type mismatch (list pbas, part \"q\", and 4999 more parts)."),
         {{G::PBA, 7}}},
        {"pbas",
         garbage,
         "setpbas",
         QStringLiteral("Type mismatch (list pbas, part \"") + garbage.left(60) +
             QStringLiteral("...\")."),
         {}},
        {"regs",
         QStringLiteral("2,") + garbage,
         "setregs",
         QStringLiteral("Type mismatch (list regs, part \"x\", and 4999 more parts)."),
         {{G::theRegion, 2}}},
        {"lights",
         QStringLiteral("3,") + commas + QStringLiteral("99"),
         "setlights",
         QStringLiteral("Type mismatch (list lights, part \"q\", and 5000 more parts)."),
         {{G::bulbs, 3}}},
        {"special",
         garbage,
         "setlights",
         QStringLiteral("Type mismatch (list special, part \"") + garbage.left(60) +
             QStringLiteral("...\")."),
         {}},
        {"dsms",
         QStringLiteral("3,17,14,0x"),
         "setdsm",
         QStringLiteral("Control array element '17' doesn't exist (list dsms, part \"17\", and 1 "
                        "more part)."),
         {{G::DSM, 3}, {G::DSM, 14}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        SetsProgram p;
        p.st.setListEntries({QStringLiteral("Damaged")});
        p.st.setListSelected(0);
        // Looks the group up by column, since the title cannot tell it: special reports under
        // setlights but ticks boxes of its own group. PBA is the fallback if no column matches.
        const G group = [&] {
            for (const CriteriaColumn& k : criteriaColumns())
                if (qstrcmp(k.column, c.column) == 0)
                    return k.group;
            return G::PBA;
        }();
        restoreGroup(p.ctx, QString::fromLatin1(c.column), c.list);
        ASSERT_EQ(p.user.prompts.size(), 1u);
        EXPECT_EQ(p.user.prompts[0].title, QString::fromLatin1(c.title));
        // Compared as std::string so that a mismatch prints as readable text.
        EXPECT_EQ(
            p.user.prompts[0].text.toStdString(),
            QString(QStringLiteral("The stored criteria of Damaged are damaged: ") + c.message)
                .toStdString());
        EXPECT_EQ(ticked(p.st.boxes, {group}), c.after);
    }
}

// Lists far longer than any the program writes are read in one pass: every reading of a
// 500,000-entry list ticks exactly what its rule says.
TEST(Restore, LongListsAreReadWhole) {
    QStringList entries;
    // i % 25 + 1 runs through 1 to 25, so each index occurs 20,000 times and repeated ticks of a
    // box must do no harm.
    for (int i = 0; i < 500000; ++i)
        entries << QString::number(i % 25 + 1);
    const QString list = entries.join(QLatin1Char(','));
    struct Case {
        const char* column;
        G group;
        int boxes; // ticked afterwards, with no message
    };
    // bulbs has a box for each of the 25 indices. DSM ends at 16, so 17 to 25 are bad parts, and
    // its any box must not be among the 16 left ticked.
    const Case cases[] = {{"lights", G::bulbs, 25}, {"dsms", G::DSM, 16}};
    for (const Case& c : cases) {
        SetsProgram p;
        restoreGroup(p.ctx, QString::fromLatin1(c.column), list);
        const Boxes shown = ticked(p.st.boxes, {c.group});
        EXPECT_EQ(shown.size(), static_cast<size_t>(c.boxes)) << c.column;
        // dsms reads every part: the indices above 16 are reported, once.
        EXPECT_EQ(p.user.prompts.size(), c.group == G::DSM ? 1u : 0u) << c.column;
    }
}

// Listeners see each box change as it happens, so the order of unticking is behaviour in its own
// right. The end state would be the same in any order, which is why the signals are recorded here.
TEST(Restore, UntickingFollowsEachRoutinesOrder) {
    struct Case {
        const char* column;
        Boxes before;
        Boxes changes; // boxes that changed, in order
    };
    // sizes clears from box 0 upwards, while pbas clears the numbered boxes first and box 0 last.
    // electricity unticks the box of Fuels before those of its own group. special starts with box
    // 1 ticked, so that box is first unticked and then ticked anew by the list "1".
    const Case cases[] = {
        {"sizes",
         {{G::thesize, 0}, {G::thesize, 2}, {G::thesize, 8}},
         {{G::thesize, 0}, {G::thesize, 2}, {G::thesize, 8}}},
        {"pbas",
         {{G::PBA, 0}, {G::PBA, 2}, {G::PBA, 14}},
         {{G::PBA, 2}, {G::PBA, 14}, {G::PBA, 0}}},
        {"special", {{G::special, 0}, {G::special, 1}}, {{G::special, 0}, {G::special, 1}}},
        {"electricity",
         {{G::Fuels, 0}, {G::Electricity, 0}, {G::Electricity, 3}},
         {{G::Fuels, 0}, {G::Electricity, 0}, {G::Electricity, 3}}},
        {"lights", {{G::lighting, 0}, {G::bulbs, 4}}, {{G::lighting, 0}, {G::bulbs, 4}}},
    };
    for (const Case& c : cases) {
        SetsProgram p;
        for (auto [g, i] : c.before)
            p.st.boxes.set(g, i, 1);
        Boxes seen;
        // Connected only after the starting ticks are set, so they are not recorded.
        QObject::connect(&p.st, &MainState::boxChanged, &p.st,
                         [&](int g, int i) { seen.emplace_back(static_cast<G>(g), i); });
        restoreGroup(p.ctx, QString::fromLatin1(c.column), QStringLiteral("1"));
        // The list "1" ticks one box after the clearing is done, so the last signal is that tick
        // and what remains is the unticking.
        seen.pop_back(); // the tick of box 1
        EXPECT_EQ(seen, c.changes) << c.column;
    }
}

struct FuelCase {
    const char* name;
    Values stored;
    bool fuelsBefore;
    Boxes after; // ticked among Fuels, Electricity, Gas and Oil
};

// With fuel "1" the use columns are ignored, so electricity "2" ticks nothing. With fuel "0" they
// are read and the Fuels box goes off; an empty oil list is accepted in silence. If all three are
// null, the Fuels box keeps its state.
const FuelCase kFuels[] = {
    {"any fuel", {{"fuel", "1"}, {"electricity", "2"}}, false, {{G::Fuels, 0}}},
    {"uses",
     {{"fuel", "0"}, {"electricity", "0"}, {"gas", "2"}, {"oil", ""}},
     true,
     {{G::Electricity, 0}, {G::Gas, 2}}},
    {"no lists keep Fuels", {{"fuel", "0"}}, true, {{G::Fuels, 0}}},
};

TEST(Setchex, FuelColumnsFollowTheFuelFlag) {
    for (const FuelCase& c : kFuels) {
        SetsProgram p;
        Values v = c.stored;
        // The table row is const, so the nulls for this one case are added to the copy.
        if (qstrcmp(c.name, "no lists keep Fuels") == 0)
            for (const char* col : {"electricity", "gas", "oil"})
                v.emplace_back(col, Stored(QVariant()));
        insertSet(p.db(), QStringLiteral("Set"), v);
        p.st.setListEntries({QStringLiteral("Set")});
        p.st.setListSelected(0);
        p.st.boxes.set(G::Fuels, 0, c.fuelsBefore ? 1 : 0);
        // Old ticks that no case expects afterwards: they have to be cleared even when fuel is "1"
        // or the use columns are null.
        p.st.boxes.set(G::Oil, 3, 1);
        p.st.boxes.set(G::Gas, 1, 1);
        setchex(p.ctx);
        EXPECT_EQ(ticked(p.st.boxes, {G::Fuels, G::Electricity, G::Gas, G::Oil}), c.after)
            << c.name;
        EXPECT_TRUE(p.user.prompts.empty()) << c.name;
    }
}

TEST(Setchex, EveryAnyBoxStoredTicksExactlyTheAnyBoxes) {
    SetsProgram p;
    insertSet(p.db(), QStringLiteral("All Buildings"));
    // Starts from the reverse of the expected state, box 0 off and the others on in every group,
    // so a group that the restore skipped would be noticed.
    for (const GroupDef& d : allGroups())
        for (const BoxDef& box : d.boxes)
            p.st.boxes.set(d.id, box.index, box.index == 0 ? 0 : 1);
    p.st.setListEntries({QStringLiteral("All Buildings")});
    p.st.setListSelected(0);
    setchex(p.ctx);
    // A default Criteria serves as the yardstick, which keeps the test valid when groups or boxes
    // are added.
    const Criteria fresh;
    for (const GroupDef& d : allGroups())
        for (const BoxDef& box : d.boxes)
            EXPECT_EQ(p.st.boxes.state(d.id, box.index), fresh.state(d.id, box.index))
                << d.qname().toStdString() << box.index;
    EXPECT_TRUE(p.user.prompts.empty());
}

// A set whose every list is garbage gives one message for the display, naming each list and
// what is wrong with it, instead of one for every list or every character.
TEST(Setchex, GarbageInEveryListGivesOneMessage) {
    SetsProgram p;
    const QString garbage = QStringLiteral("#,").repeated(5000);
    // The fuel flag must be "0", otherwise the electricity, gas and oil lists would not be read
    // and their three lines would be absent.
    Values v{{"fuel", "0"}};
    for (const CriteriaColumn& c : criteriaColumns())
        v.emplace_back(c.column, Stored(QVariant(garbage)));
    insertSet(p.db(), QStringLiteral("Garbage"), v);
    p.st.setListEntries({QStringLiteral("Garbage")});
    selectSetsEntry(p.ctx, 0);
    ASSERT_EQ(p.prompts(), QStringList{QStringLiteral("setchex")});
    // The first line is the introduction; each line after it stands for one damaged column.
    QStringList lines = p.user.prompts[0].text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeFirst(),
              QStringLiteral("Some stored criteria of the 'Garbage' building set "
                             "cannot be read, so their groups may not show "
                             "what was stored:"));
    // The order in which setchex restores the columns, not the order of criteriaColumns. Moving a
    // step there changes the message and needs the same move here.
    const char* order[] = {"pbas",        "yrs",    "regs",  "sizes",   "zones", "cooling",
                           "electricity", "gas",    "oil",   "heating", "walls", "roofs",
                           "special",     "lights", "owner", "dsms"};
    ASSERT_EQ(lines.size(), qsizetype(std::size(order)));
    // Only the start of each line is compared, up to "and ", which leaves the number of further
    // parts open.
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_TRUE(lines[int(i)].startsWith(QLatin1String(order[i]) +
                                             QStringLiteral(": Type mismatch (part \"#\", and ")))
            << lines[int(i)].toStdString();
}

// Columns without a value are named together in one message per display: the groups they
// hold stay as they were, every other group is restored. A fuel use column without a value is
// no fault (the fuel flag says whether it is read).
TEST(Setchex, ColumnsWithoutAValueAreNamedInOneMessagePerDisplay) {
    // fuel is added by hand. Once it is null it is named itself, and the three use columns are
    // neither read nor named, which is why the expected list below has 14 names.
    Values allNull{{"fuel", Stored(QVariant())}};
    for (const CriteriaColumn& c : criteriaColumns())
        allNull.emplace_back(c.column, Stored(QVariant()));
    const struct {
        const char* what;
        Values stored;
        QStringList columns;       // named in the message, in order; none: no message
        bool pbasKept, lightsKept; // the boxes ticked before still are
    } cases[] = {
        {"one list", {{"pbas", Stored(QVariant())}}, {QStringLiteral("pbas")}, true, false},
        {"every column",
         allNull,
         {QStringLiteral("pbas"), QStringLiteral("yrs"), QStringLiteral("regs"),
          QStringLiteral("sizes"), QStringLiteral("zones"), QStringLiteral("cooling"),
          QStringLiteral("fuel"), QStringLiteral("heating"), QStringLiteral("walls"),
          QStringLiteral("roofs"), QStringLiteral("special"), QStringLiteral("lights"),
          QStringLiteral("owner"), QStringLiteral("dsms")},
         true,
         true},
        {"fuel uses",
         {{"fuel", "0"}, {"electricity", Stored(QVariant())}, {"gas", Stored(QVariant())}},
         {},
         false,
         false},
        {"a list and a bad index",
         {{"lights", Stored(QVariant())}, {"pbas", "3,99"}},
         {QStringLiteral("pbas"), QStringLiteral("lights")},
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetsProgram p;
        insertSet(p.db(), QStringLiteral("Holes"), c.stored);
        loadSetsList(p.ctx, QStringLiteral("[setname]"), QStringLiteral(" asc"));
        p.user.prompts.clear();
        // Ticks that no stored list here asks for. They survive only where the column has no
        // value: "3,99" clears box 4 of PBA although one of its parts is bad.
        p.st.boxes.set(G::PBA, 4, 1);
        p.st.boxes.set(G::bulbs, 2, 1);
        // The same entry is selected twice. Each display must add exactly one message, so the
        // total equals the number of displays so far, or stays 0 where nothing is at fault.
        for (int display = 1; display <= 2; ++display) {
            selectSetsEntry(p.ctx, 0);
            ASSERT_EQ(p.user.prompts.size(), c.columns.isEmpty() ? 0u : size_t(display));
        }
        if (!c.columns.isEmpty()) {
            EXPECT_EQ(p.user.prompts[0].title, QStringLiteral("setchex"));
            QStringList named;
            // Skips the introduction and keeps the text before each colon, which is the column
            // name. The comparison therefore checks the order too: pbas comes before lights even
            // though lights is stored first.
            for (const QString& line : p.user.prompts[0].text.split(QStringLiteral("\r\n")).mid(1))
                named << line.section(QLatin1Char(':'), 0, 0);
            EXPECT_EQ(named, c.columns);
        }
        // Only the groups without a list keep what they showed.
        EXPECT_EQ(p.st.boxes.ticked(G::PBA, 4), c.pbasKept);
        EXPECT_EQ(p.st.boxes.ticked(G::bulbs, 2), c.lightsKept);
    }
}

// The name is put into the list by hand and has no row in the table. The failure must be noticed
// before any group is cleared, so all boxes are compared with a copy taken beforehand.
TEST(Setchex, ASetWithoutARecordIsReportedOnceAndChangesNoBox) {
    SetsProgram p;
    p.st.setListEntries({QStringLiteral("Gone")});
    p.st.setListSelected(0);
    p.st.boxes.set(G::PBA, 4, 1);
    const Criteria before = p.st.boxes;
    setchex(p.ctx);
    ASSERT_EQ(p.prompts(), QStringList{QStringLiteral("setchex")});
    EXPECT_EQ(p.user.prompts[0].text,
              QStringLiteral("The 'Gone' building set cannot be shown.\r\n\r\nIt is no longer "
                             "stored in the table sets."));
    for (const GroupDef& d : allGroups())
        for (const BoxDef& box : d.boxes)
            EXPECT_EQ(p.st.boxes.state(d.id, box.index), before.state(d.id, box.index));

    p.user.prompts.clear();
    // The same missing set again, now with the starting flag on: setchex must stay silent where it
    // has just reported.
    p.st.starting = true;
    setchex(p.ctx);
    EXPECT_TRUE(p.user.prompts.empty());
}

} // namespace
