#include "app/startup.h"
#include "criteria/composer.h"
#include "sets/sets_fixture.h"
#include "sets/setslist.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

TEST(Startup, OpensOnTheAlphabeticallyFirstStoredSet) {
    SetsProgram p;
    insertSet(p.db(), QStringLiteral("Warehouses, Midwest"), {{"pbas", "12"}, {"regs", "2"}});
    insertSet(p.db(), QStringLiteral("all buildings"), {{"nblds", 4806.4}, {"bldcount", 6751}});
    insertSet(p.db(), QStringLiteral("Offices"), {{"pbas", "7"}});
    // Nothing may be shown before the flag is cleared: count the displays by their writes.
    int namesWritten = 0;
    QObject::connect(&p.st, &MainState::cellChanged, &p.st, [&](int g, int r, int c) {
        if (g == 0 && r == 0 && c == 0) {
            EXPECT_FALSE(p.st.starting);
            ++namesWritten;
        }
    });
    std::vector<std::pair<QString, int>> gauge;
    QObject::connect(&p.st, &MainState::gaugeChanged, &p.st, [&] {
        if (p.st.gauge.open)
            gauge.emplace_back(p.st.gauge.caption, p.st.gauge.barWidth);
    });
    const QString before = QDir::currentPath();
    startup(p.ctx);

    EXPECT_FALSE(p.st.starting);
    EXPECT_TRUE(p.st.maximised);
    EXPECT_FALSE(p.st.gauge.open);
    EXPECT_FALSE(p.st.hourglass());
    EXPECT_EQ(QDir::currentPath(), QDir(p.folder.path()).canonicalPath());
    EXPECT_EQ(p.st.sortCaption(), QStringLiteral("&Sort by (Alphabetical)"));
    EXPECT_EQ(p.st.sortChecked(), 0);
    EXPECT_EQ(p.user.clipboardText,
              QStringLiteral("Select [setname] from sets order by [setname] asc"));
    EXPECT_EQ(p.st.listEntries(),
              (QStringList{QStringLiteral("all buildings"), QStringLiteral("Offices"),
                           QStringLiteral("Warehouses, Midwest")}));
    EXPECT_EQ(p.st.listSelected(), 0);
    EXPECT_EQ(namesWritten, 1);
    EXPECT_EQ(p.st.grid(0).cell(0, 0), QStringLiteral("all buildings"));
    EXPECT_EQ(p.st.panel(PanelBox::nbuildings), QStringLiteral("4,806.4"));
    EXPECT_EQ(p.st.panel(PanelBox::bldcount), QStringLiteral("6,751"));
    EXPECT_TRUE(p.st.boxes.ticked(G::PBA, 0));
    EXPECT_TRUE(p.user.prompts.empty());
    QDir::setCurrent(before);

    // The milestones of the sequence itself, in order (the grids and charts add their own).
    const std::pair<const char*, int> milestones[] = {{"Form2", 200},
                                                      {"Setting Up...", 400},
                                                      {"Beginning Query", 600},
                                                      {"Assembling Main Screen", 3600},
                                                      {"Creating Indices", 3800},
                                                      {"Finishing setup...", 3800}};
    size_t at = 0;
    for (const auto& [caption, width] : gauge)
        if (at < std::size(milestones) && caption == QLatin1String(milestones[at].first) &&
            width == milestones[at].second)
            ++at;
    EXPECT_EQ(at, std::size(milestones));
    EXPECT_EQ(gauge.front().first, QStringLiteral("Form2"));
    EXPECT_EQ(gauge.back().first, QStringLiteral("Finishing setup..."));
}

// A database whose `sets` table is empty has no set to display: the window starts on a set
// of zero buildings, with the comparison chart drawn against the base and nothing to store.
TEST(Startup, WithoutStoredSetsShowsASetOfNoBuildings) {
    SetsProgram p;
    const QString before = QDir::currentPath();
    startup(p.ctx);
    QDir::setCurrent(before);

    EXPECT_TRUE(p.user.prompts.empty());
    EXPECT_TRUE(p.st.listEntries().isEmpty());
    EXPECT_TRUE(p.st.trashVisible());
    EXPECT_FALSE(p.st.storeEnabled());
    EXPECT_FALSE(p.st.hourglass());
    const ChartModel& g = p.st.chart(ChartId::Graph1);
    EXPECT_TRUE(g.visible());
    EXPECT_GE(g.drawCount(), 1);
    EXPECT_EQ(g.value(1, 1), 38.31); // the base's electricity per square foot
    EXPECT_EQ(g.value(1, 2), 0.0);   // no case
    EXPECT_EQ(g.pointLabel(8), QStringLiteral("Case Steam"));
}

// Rows that cannot be read whole (no name, no values, a damaged list) are passed over without a
// word: the window opens on the first set it can show, and the status line agrees with it.
TEST(Startup, PassesOverRowsThatCannotBeRead) {
    const auto nameless = [](const QString& db) {
        insertSet(db, QStringLiteral("nameless"));
        Database::openFile(db).exec(
            QStringLiteral("update sets set setname = null where setname = 'nameless'"));
    };
    const auto empty = [](const QString& db) {
        Values none{{"fuel", Stored(QVariant())}};
        for (const CriteriaColumn& c : criteriaColumns())
            none.emplace_back(c.column, Stored(QVariant()));
        insertSet(db, QStringLiteral(""), none);
    };
    const auto damaged = [](const QString& db) {
        insertSet(db, QStringLiteral("Aardvark"), {{"pbas", "99"}});
    };
    const struct {
        const char* what;
        std::vector<std::function<void(const QString&)>> rows;
        bool readable; // a readable "Offices" is stored too
    } cases[] = {
        {"no name", {nameless}, true},
        {"empty name, no values", {empty}, true},
        {"damaged list", {damaged}, true},
        {"all three", {nameless, empty, damaged}, true},
        {"none readable", {nameless, damaged}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetsProgram p;
        for (const auto& add : c.rows)
            add(p.db());
        if (c.readable)
            insertSet(p.db(), QStringLiteral("Offices"), {{"nblds", 705.3}, {"pbas", "7"}});
        const QString before = QDir::currentPath();
        startup(p.ctx);
        QDir::setCurrent(before);

        EXPECT_TRUE(p.user.prompts.empty());
        EXPECT_EQ(p.st.listEntries().size(), qsizetype(c.rows.size() + (c.readable ? 1 : 0)));
        EXPECT_EQ(p.st.listSelectedText(), c.readable ? QStringLiteral("Offices") : QString());
        EXPECT_EQ(p.st.grid(0).cell(0, 0), c.readable ? QStringLiteral("Offices") : QString());
        EXPECT_EQ(p.st.panel(PanelBox::nbuildings),
                  c.readable ? QStringLiteral("705.3") : QString());
        EXPECT_EQ(p.st.boxes.ticked(G::PBA, 7), c.readable);
        EXPECT_EQ(makesql(p.st.shownBoxes(), u"short"), makesql(p.st.boxes, u"short"));
    }
}

// Names that the engine takes for one are told once, in the status line, never in a message.
TEST(Startup, NamesTheSetsThatShareANameInTheStatusLine) {
    const struct {
        std::vector<const char*> names;
        QString note;
    } cases[] = {
        {{"Offices", "Schools"}, QString()},
        {{"Offices", "Offices", "Schools"},
         QStringLiteral("Stored sets that share a name, each listed and shown on its own: "
                        "Offices (2)")},
        {{"Offices", "Offices", "OFFICES", "a", "a", "b", "B", "c", "c"},
         QStringLiteral("Stored sets that share a name, each listed and shown on its own: "
                        "a (2), b (2), c (2) and 1 more")},
    };
    for (const auto& c : cases) {
        SetsProgram p;
        for (const char* n : c.names)
            insertSet(p.db(), QString::fromLatin1(n));
        const QString before = QDir::currentPath();
        startup(p.ctx);
        QDir::setCurrent(before);
        EXPECT_TRUE(p.user.prompts.empty());
        EXPECT_EQ(p.st.note().text, c.note);
    }
}

// A survey table with text in a column the estimates sum is refused at start-up, naming the
// column, rather than showing estimates that count the text as 0.
TEST(Startup, RefusesTextInASummedColumn) {
    SetsProgram p;
    {
        Database db = Database::openFile(p.db());
        db.exec(QStringLiteral("update main set [sqft5] = 'lots' where rowid = 2"));
    }
    insertSet(p.db(), QStringLiteral("All Buildings"));
    const QString before = QDir::currentPath();
    try {
        startup(p.ctx);
        ADD_FAILURE() << "start-up went on with text in sqft5";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("sqft5 (1 value)"))) << e.text().toStdString();
    }
    QDir::setCurrent(before);
}

TEST(Startup, FailsWithoutADatabase) {
    Program p{QString()};
    const QString before = QDir::currentPath();
    try {
        startup(p.ctx);
        FAIL() << "start-up went on without a database";
    } catch (const Error& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("kesta.mdb"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("cannot be found"))) << e.text().toStdString();
    }
    EXPECT_TRUE(p.st.listEntries().isEmpty());
    QDir::setCurrent(before);
}

} // namespace
