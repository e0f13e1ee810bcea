// Rows that the engine's comparison of names takes for one (the same name twice, a protected
// name in other letter case): once listed, each entry is its own row everywhere.
#include "core/numfmt.h"
#include "sets/compare.h"
#include "sets/sets_fixture.h"
#include "sets/setslist.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

struct Namesake {
    const char* name;
    double nblds;
    int pba;
    double bldcount;
};

const Namesake kRows[] = {
    {"All Buildings", 4806.4, 0, 6751},
    {"all buildings", 1.5, 7, 11},
    {"Offices", 100, 2, 12},
    {"Offices", 200, 3, 13},
    {"Untitled", 50, 5, 14},
    {"UNTITLED", 60, 6, 15},
};

struct Namesakes {
    SetsProgram p;
    Namesakes() {
        for (const Namesake& r : kRows)
            insertSet(p.db(), QString::fromLatin1(r.name),
                      {{"nblds", r.nblds},
                       {"bldcount", r.bldcount},
                       {"pbas", Stored(QVariant(QString::number(r.pba)))}});
        loadSetsList(p.ctx, QStringLiteral("[setname]"), QStringLiteral(" asc"));
        p.user.prompts.clear();
    }
    /// The row of `kRows` stored at the row of list entry `i`.
    const Namesake& rowOf(int i) const {
        const Snapshot s = p.rows(QStringLiteral("where rowid = ?"), {p.st.listRows().at(i)});
        EXPECT_EQ(s.recordCount(), 1);
        for (const Namesake& r : kRows)
            if (r.nblds == s.number(u"nblds"))
                return r;
        ADD_FAILURE() << "no such row";
        return kRows[0];
    }
    int entry(const char* name, double nblds) const {
        for (int i = 0; i < p.st.listEntries().size(); ++i)
            if (p.st.listEntries().at(i) == QLatin1String(name) && rowOf(i).nblds == nblds)
                return i;
        ADD_FAILURE() << name << " " << nblds << " is not listed";
        return -1;
    }
    void choose(int entry, int item) {
        selectSetsEntry(p.ctx, entry);
        setsListMouseDown(p.ctx, Qt::RightButton, Qt::ShiftModifier);
        p.user.lastPopup(item);
    }
};

// The display, the restore of the criteria, the tip and the compare table all read the row of
// the entry, not the first row of its name.
TEST(Namesakes, EveryEntryShowsItsOwnRow) {
    Namesakes f;
    SetsProgram& p = f.p;
    ASSERT_EQ(p.st.listEntries().size(), qsizetype(std::size(kRows)));
    QSet<QString> shown;
    for (int i = 0; i < p.st.listEntries().size(); ++i) {
        const Namesake& r = f.rowOf(i);
        SCOPED_TRACE(testing::Message() << r.name << " " << r.nblds);
        selectSetsEntry(p.ctx, i);
        EXPECT_EQ(p.st.listSelected(), i);
        EXPECT_EQ(p.st.panel(PanelBox::nbuildings), format(r.nblds, Fmt::One));
        EXPECT_TRUE(p.st.boxes.ticked(G::PBA, r.pba));
        shown.insert(p.st.panel(PanelBox::nbuildings));
        EXPECT_TRUE(setsEntryTip(p.ctx, i).contains(
            QStringLiteral("Number of Buildings in Survey: ") + format(r.bldcount, Fmt::Whole)));
        const CompareTable t =
            compareTable(p.ctx, {p.st.listEntries().at(i)}, {p.st.listRows().at(i)});
        EXPECT_EQ(t.rows.at(0).at(1), format(r.nblds, Fmt::One));
    }
    EXPECT_EQ(shown.size(), qsizetype(std::size(kRows)));
    EXPECT_TRUE(p.user.prompts.empty());
}

// Rename and Delete change the row of the entry they act on and no namesake.
TEST(Namesakes, RenameAndDeleteActOnTheEntrysRow) {
    const struct {
        const char* name;
        double nblds;
        int item;            // 0 Rename, 1 Delete
        const char* answer;  // the new name, or the answer to the question
        const char* renamed; // the name the row has afterwards; nullptr: deleted
    } cases[] = {
        {"all buildings", 1.5, 1, "yes", nullptr},
        {"Offices", 200, 1, "yes", nullptr},
        {"Offices", 100, 1, "yes", nullptr},
        {"Offices", 200, 0, "Offices, Large", "Offices, Large"},
        {"UNTITLED", 60, 0, "Untitled Elsewhere", "Untitled Elsewhere"},
        {"all buildings", 1.5, 0, "Some Buildings", "Some Buildings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.nblds << " " << c.item);
        Namesakes f;
        f.p.user.answer(QString::fromLatin1(c.answer));
        f.choose(f.entry(c.name, c.nblds), c.item);
        for (const Namesake& r : kRows) {
            SCOPED_TRACE(testing::Message() << "row " << r.name << " " << r.nblds);
            const bool acted = r.nblds == c.nblds;
            const Snapshot s = f.p.rows(QStringLiteral("where nblds = ?"), {r.nblds});
            if (acted && !c.renamed) {
                EXPECT_EQ(s.recordCount(), 0);
                continue;
            }
            ASSERT_EQ(s.recordCount(), 1);
            EXPECT_EQ(s.text(u"setname"), QString::fromLatin1(acted ? c.renamed : r.name));
        }
        if (c.renamed) {
            EXPECT_EQ(f.p.st.listSelectedText(), QString::fromLatin1(c.renamed));
            EXPECT_EQ(f.p.st.panel(PanelBox::nbuildings), format(c.nblds, Fmt::One));
        }
    }
}

// Show New Set's store writes over the row named exactly "Untitled", never over one that
// differs from it in letter case; without such a row it adds one.
TEST(Namesakes, TheStoreOfUntitledNeverWritesOverUntitledInOtherCase) {
    Namesakes f;
    SetsProgram& p = f.p;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        showTexts(p.st, {{"nblds", "7.24"}, {"bldcount", "30"}});
        dostore(p.ctx, QStringLiteral("Untitled"));
        const Snapshot untitled =
            p.rows(QStringLiteral("where setname = 'Untitled' collate binary"));
        ASSERT_EQ(untitled.recordCount(), 1);
        EXPECT_EQ(untitled.number(u"nblds"), 7.24);
        const Snapshot shouting =
            p.rows(QStringLiteral("where setname = 'UNTITLED' collate binary"));
        ASSERT_EQ(shouting.recordCount(), 1);
        EXPECT_EQ(shouting.number(u"nblds"), 60.0);
        EXPECT_EQ(p.count(), qsizetype(std::size(kRows)));
        // The stored row is the one selected and shown.
        EXPECT_EQ(p.st.listSelectedRow(),
                  Database::openFile(p.db())
                      .snapshot(QStringLiteral(
                          "Select rowid from sets where setname = 'Untitled' collate binary"))
                      .field(u"rowid")
                      .toLongLong());
        EXPECT_EQ(p.st.panel(PanelBox::nbuildings), QStringLiteral("7.2"));
        Database::openFile(p.db()).exec(
            QStringLiteral("delete from sets where setname = 'Untitled' collate binary"));
    }
    EXPECT_TRUE(p.user.prompts.empty());
}

} // namespace
