/*
 * Selects stored sets in the list and checks what the display leaves in MainState: panel texts,
 * three grids, criteria boxes, tab captions, and the trash and store controls. Each test builds
 * its own SetsProgram, inserts rows into that program's database, drives the display through
 * selectSetsEntry and reads the state back without opening a window. Where it matters that a text
 * was really written, the screen is first filled with a marker. Messages collect in the fixture's
 * prompts, so a failing display can be counted as well as read.
 */
#include "core/numfmt.h"
#include "criteria/composer.h"
#include "sets/display.h"
#include "sets/sets_fixture.h"
#include "sets/setslist.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// A marker that none of the sets stored here puts on screen, so a text still equal to it was not
// written by the display.
const QString kOld = QStringLiteral("old");

// Covers the panel and the whole grids, headings in row 0 and column 0 included, so it has to run
// before the set is selected.
void fillWithOld(MainState& st) {
    for (int b = 0; b < kPanelBoxes; ++b)
        st.setPanel(static_cast<PanelBox>(b), kOld);
    for (int g = 0; g < 3; ++g)
        for (int r = 0; r < st.grid(g).rows(); ++r)
            for (int c = 0; c < st.grid(g).cols(); ++c)
                st.grid(g).setCell(r, c, kOld);
}

// Replaces the list by this one name, passing no row id with it, and selects it as entry 0.
void show(SetsProgram& p, const QString& name) {
    p.st.setListEntries({name});
    selectSetsEntry(p.ctx, 0);
}

// Totals are compared with literal texts, while derived figures are computed here from the stored
// numbers with the program's own format function. That pins the divisor and the factor of each
// ratio.
TEST(Display, WritesStoredTotalsAndRecomputesTheRest) {
    SetsProgram p;
    insertSet(p.db(), QStringLiteral("Offices"),
              {{"nblds", 4806.47},
               {"bldcount", 6751},
               {"nworkers", 81851.4},
               {"sqft", 67876.2},
               {"PrimaryElec", 7534.219},
               {"hw", 2.5},
               {"mf", 5431.93},
               {"elexp", 40123.45},
               {"mfexp", 49138.45},
               {"bulbsblds", 3001.25},
               {"bulbsf", 12345.678},
               {"othersf", 1234567.5},
               {"pbas", "7"},
               {"owner", "0"}});
    fillWithOld(p.st);
    show(p, QStringLiteral("Offices"));
    const MainState& st = p.st;

    EXPECT_EQ(st.panel(PanelBox::nbuildings), QStringLiteral("4,806.5")); // one decimal
    EXPECT_EQ(st.panel(PanelBox::bldcount), QStringLiteral("6,751"));
    EXPECT_EQ(st.panel(PanelBox::nworkers), QStringLiteral("81,851"));
    EXPECT_EQ(st.panel(PanelBox::floorspace), QStringLiteral("67,876"));
    EXPECT_EQ(st.panel(PanelBox::floorspaceperbld), format(67876.2 / 4806.47, Fmt::One));
    // Per worker the ratio is scaled by 1000, per building it is not: 67876.2 / 4806.47 shows as
    // 14.1, but 67876.2 / 81851.4 is 0.829 and shows as 829.3.
    EXPECT_EQ(st.panel(PanelBox::floorspaceperworker), format(67876.2 / 81851.4 * 1000, Fmt::One));

    const Grid& use = st.grid(0);
    // Columns 1 to 4 hold the total and its ratios to buildings, floorspace and workers, each
    // ratio times 1000: 7534.219 / 4806.47 * 1000 is 1,567.52.
    EXPECT_EQ(use.cell(1, 1), QStringLiteral("7,534.22"));
    EXPECT_EQ(use.cell(1, 2), format(7534.219 / 4806.47 * 1000, Fmt::Two));
    EXPECT_EQ(use.cell(1, 3), format(7534.219 / 67876.2 * 1000, Fmt::Two));
    EXPECT_EQ(use.cell(1, 4), format(7534.219 / 81851.4 * 1000, Fmt::Two));
    EXPECT_EQ(use.cell(6, 1), QStringLiteral("2.50")); // hot water is row 6, main fuels row 7
    EXPECT_EQ(use.cell(7, 1), QStringLiteral("5,431.93"));

    const Grid& cost = st.grid(1);
    EXPECT_EQ(cost.cell(2, 1), QStringLiteral("40,123.45"));
    // Cost per floorspace stays as divided, 40123.45 / 67876.2 or about 0.59, while cost per
    // building in column 2 is multiplied by 1000 like the use figures.
    EXPECT_EQ(cost.cell(2, 3), format(40123.45 / 67876.2, Fmt::Two)); // no factor
    EXPECT_EQ(cost.cell(7, 2), format(49138.45 / 4806.47 * 1000, Fmt::Two));
    for (int c = 1; c <= 4; ++c)
        EXPECT_EQ(cost.cell(1, c), kOld) << c; // row 1 is never written

    const Grid& light = st.grid(2);
    EXPECT_EQ(light.cell(1, 1), QStringLiteral("3001.25")); // unformatted, no grouping
    EXPECT_EQ(light.cell(1, 2), QStringLiteral("12345.678"));
    EXPECT_EQ(light.cell(5, 2), QStringLiteral("1234567.5"));
    // A share in percent whose divisor is the rounded panel figure 67,876, not the stored 67876.2:
    // 100 * 12345.678 / 67876 is 18.19, shown to one decimal.
    EXPECT_EQ(light.cell(1, 3), format(100 * 12345.678 / 67876, Fmt::One)); // the shown floorspace
    EXPECT_EQ(light.cell(2, 1), QStringLiteral("1"));

    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(st.grid(g).cell(0, 0), QStringLiteral("Offices"));
        // The sweep starts at row 1 and column 1 because headings may keep the marker. Row 1 of
        // the cost grid is left out, having been checked above to keep it.
        for (int r = 1; r < st.grid(g).rows(); ++r)
            for (int c = 1; c < st.grid(g).cols(); ++c)
                if (g != 1 || r != 1) {
                    EXPECT_NE(st.grid(g).cell(r, c), kOld) << g << " " << r << " " << c;
                }
    }
    for (int b = 0; b < kPanelBoxes; ++b)
        EXPECT_NE(st.panel(static_cast<PanelBox>(b)), kOld);

    // Criteria first, markers after: activity restricted, everything else any.
    EXPECT_TRUE(st.boxes.ticked(G::PBA, 7));
    // The asterisk marks a tab with a restricted group. The stored pbas 7 earns it for tab 0,
    // while owner 0 is the any box and marks nothing.
    EXPECT_EQ(st.tabCaption(0), tabCaption(0) + QLatin1Char('*'));
    for (int t = 1; t < kCriteriaTabs; ++t)
        EXPECT_EQ(st.tabCaption(t), tabCaption(t)) << t;
    EXPECT_FALSE(st.hourglass());
}

// The limit lies at 10 surveyed buildings: 9 and 0 show the trash and disable storing, 10 does the
// reverse.
TEST(Display, TrashAndStoreFollowTheSurveyedCount) {
    const std::pair<double, bool> cases[] = {{9, false}, {10, true}, {0, false}};
    for (auto [count, enough] : cases) {
        SetsProgram p;
        insertSet(p.db(), QStringLiteral("Small"), {{"bldcount", count}});
        // Both controls start in the state opposite to the expected one, so the test passes only
        // if the display sets each of them.
        p.st.setTrashVisible(enough);
        p.st.setStoreEnabled(!enough);
        show(p, QStringLiteral("Small"));
        EXPECT_EQ(p.st.trashVisible(), !enough) << count;
        EXPECT_EQ(p.st.storeEnabled(), enough) << count;
    }
}

// A null column and a zero worker count both end as empty text, and so does every figure derived
// from them. No cell may keep the marker or show the result of a division by zero.
TEST(Display, MissingValuesAndZeroDivisorsShowTheEmptyText) {
    SetsProgram p;
    insertSet(p.db(), QStringLiteral("No Workers"),
              {{"nworkers", 0.0},
               {"hw", Stored(QVariant())},
               {"sqft", 0.2},
               {"hidsblds", Stored(QVariant())}});
    fillWithOld(p.st);
    show(p, QStringLiteral("No Workers"));
    EXPECT_EQ(p.st.panel(PanelBox::nworkers), QString());
    EXPECT_EQ(p.st.panel(PanelBox::floorspace), QString()); // rounds to nothing
    EXPECT_EQ(p.st.panel(PanelBox::floorspaceperworker), QString());
    // This ratio is worked out from the stored 0.2, so it survives although the floorspace text
    // itself is empty.
    EXPECT_EQ(p.st.panel(PanelBox::floorspaceperbld), QStringLiteral(".2"));
    for (int r = 1; r <= 7; ++r)
        EXPECT_EQ(p.st.grid(0).cell(r, 4), QString()) << r;
    for (int c = 1; c <= 4; ++c)
        EXPECT_EQ(p.st.grid(0).cell(6, c), QString()) << c;
    EXPECT_EQ(p.st.grid(2).cell(4, 1), QString());
    // Unlike the ratio per building, the lighting shares divide by the floorspace shown, so its
    // empty text empties column 3 in all five rows.
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(p.st.grid(2).cell(r, 3), QString()) << r; // shown floorspace is empty
}

// A set that cannot be read at all (no file, no row, no name) would fail every step of the
// display: it is reported once, naming the set and the cause. The set shown before stays on
// screen and selected, and remains the set shown, without being displayed again.
TEST(Display, ASetThatCannotBeReadIsReportedOnceAndTheShownSetStays) {
    const QString header = QStringLiteral("The 'Beta' building set cannot be shown.\r\n\r\n");
    struct Case {
        const char* what;
        std::function<void(SetsProgram&)> change; // after the list is loaded and Alpha shown
        QString entry;                            // selected then
        QString text;                             // the message begins so
        QString cause;                            // and holds this
    };
    // A null change leaves the database alone. The nameless case looks up the empty entry, and the
    // last case swaps the list instead of touching the table.
    const Case cases[] = {
        {"row gone",
         [](SetsProgram& p) {
             Database::openFile(p.db()).exec(
                 QStringLiteral("delete from sets where setname = 'Beta'"));
         },
         QStringLiteral("Beta"), header,
         QStringLiteral("It is no longer stored in the table sets.")},
        {"file gone", [](SetsProgram& p) { QFile::remove(p.db()); }, QStringLiteral("Beta"), header,
         QStringLiteral("kesta.mdb cannot be found.")},
        {"file emptied", [](SetsProgram& p) { QFile(p.db()).resize(0); }, QStringLiteral("Beta"),
         header, QStringLiteral("kesta.mdb")},
        {"no name", nullptr, QString(),
         QStringLiteral("The building set without a name cannot be shown.\r\n\r\n"),
         QStringLiteral("Its row in the table sets has no name.")},
        {"not listed by row", nullptr, QStringLiteral("Gone"),
         QStringLiteral("The 'Gone' building set cannot be shown.\r\n\r\n"),
         QStringLiteral("It is no longer stored in the table sets.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetsProgram p;
        insertSet(p.db(), QStringLiteral("Alpha"), {{"nblds", 10.0}, {"pbas", "7"}});
        // Beta differs from Alpha in both nblds and pbas, so anything of Beta that reached the
        // screen would be caught below.
        insertSet(p.db(), QStringLiteral("Beta"), {{"nblds", 20.0}, {"pbas", "3"}});
        insertSet(p.db(), QStringLiteral("x"));
        // Turns the third row into one without a name. It is listed as empty text and sorts first,
        // which makes Alpha entry 1 and Beta entry 2.
        Database::openFile(p.db()).exec(
            QStringLiteral("update sets set setname = null where setname = 'x'"));
        loadSetsList(p.ctx, QStringLiteral("[setname]"), QStringLiteral(" asc"));
        ASSERT_EQ(p.st.listEntries(),
                  (QStringList{QString(), QStringLiteral("Alpha"), QStringLiteral("Beta")}));
        selectSetsEntry(p.ctx, 1);
        p.user.prompts.clear();
        // This list is given as names alone, and no row called Gone was ever stored, so the lookup
        // has to fail by name.
        if (qstrcmp(c.what, "not listed by row") == 0)
            p.st.setListEntries({QStringLiteral("Alpha"), QStringLiteral("Gone")});
        if (c.change)
            c.change(p);
        // Connected after Alpha is shown, so the counter sees only signals sent by the selection
        // that fails.
        int shown = 0;
        QObject::connect(&p.st, &MainState::shownChanged, &p.st, [&] { ++shown; });

        selectSetsEntry(p.ctx, static_cast<int>(p.st.listEntries().indexOf(c.entry)));
        ASSERT_EQ(p.user.prompts.size(), 1u);
        EXPECT_EQ(p.user.prompts[0].title, QStringLiteral("setchex"));
        const QString& text = p.user.prompts[0].text;
        EXPECT_TRUE(text.startsWith(c.text) && text.contains(c.cause)) << text.toStdString();
        EXPECT_EQ(p.st.listSelectedText(), QStringLiteral("Alpha"));
        EXPECT_EQ(shown, 0);
        for (int g = 0; g < 3; ++g)
            EXPECT_EQ(p.st.grid(g).cell(0, 0), QStringLiteral("Alpha"));
        EXPECT_EQ(p.st.panel(PanelBox::nbuildings), QStringLiteral("10.0"));
        EXPECT_TRUE(p.st.boxes.ticked(G::PBA, 7));
        EXPECT_FALSE(p.st.boxes.ticked(G::PBA, 3));
        // The criteria kept for the set shown and the boxes on screen must still give the same
        // SQL; a half-finished restore would make them differ.
        EXPECT_EQ(makesql(p.st.shownBoxes(), u"short"), makesql(p.st.boxes, u"short"));
        EXPECT_FALSE(p.st.hourglass());
    }
}

// The boxes a display restores are taken as the criteria of the set shown only when every
// criteria list could be read: the line over the grids says "criteria unknown" otherwise.
TEST(Display, TellsWhetherTheShownCriteriaWereRead) {
    struct Case {
        const char* what;
        const char* pbas;
        bool read;
    };
    // One unreadable part is enough to clear the flag, even when the rest of the list names a box,
    // as 7 does in "7,#".
    const Case cases[] = {
        {"sound", "7", true}, {"a part naming no box", "7,#", false}, {"all garbage", "##", false}};
    for (const Case& c : cases) {
        SetsProgram p;
        insertSet(p.db(), QStringLiteral("Offices"), {{"pbas", c.pbas}});
        ShownSet before; // the set shown before says the opposite
        before.criteriaRead = !c.read;
        p.st.setShown(before);
        show(p, QStringLiteral("Offices"));
        EXPECT_EQ(p.st.shownName(), QStringLiteral("Offices")) << c.what;
        EXPECT_EQ(p.st.shownCriteriaRead(), c.read) << c.what;
    }
}

// With the starting flag set, selecting an entry must leave the screen untouched: the marker stays
// in the panel, and box 0 stays ticked although the stored list says 7.
TEST(Display, DoesNothingWhileStarting) {
    SetsProgram p;
    insertSet(p.db(), QStringLiteral("Offices"), {{"pbas", "7"}});
    fillWithOld(p.st);
    p.st.starting = true;
    show(p, QStringLiteral("Offices"));
    EXPECT_EQ(p.st.panel(PanelBox::nbuildings), kOld);
    EXPECT_TRUE(p.st.boxes.ticked(G::PBA, 0));
    EXPECT_FALSE(p.st.hourglass());
}

} // namespace
