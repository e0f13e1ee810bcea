// The envelope tool over small fixture databases.

#include "criteria/composer.h"
#include "support/fixture.h"
#include "tools/envelope.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// One building: weight, then length, width, floors and glass class per building (the
// database holds them multiplied by the weight), and the activity code.
struct Building {
    // These are per-building values. The constructor below multiplies all but the weight before
    // storing them, so the tests can state plain feet and floors.
    double weight, len, wid, floors, glass;
    const char* pba = "02";
};

/// A survey database whose `main` holds just these buildings.
class FixtureDatabase {
public:
    // Builds the file in one go and throws on any SQL error, so a broken fixture stops the test
    // instead of showing up as odd averages.
    explicit FixtureDatabase(const std::vector<Building>& buildings) {
        // The counter is shared by all instances because Qt keeps connections in one table by
        // name, and adding a name already in use replaces the earlier connection.
        const QString name = QStringLiteral("fixture-%1").arg(++s_count);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path());
            if (!db.open())
                throw std::runtime_error("cannot create the fixture database");
            QSqlQuery q(db);
            auto run = [&](const QString& sql) {
                if (!q.exec(sql))
                    throw std::runtime_error(q.lastError().text().toStdString());
            };
            run(QStringLiteral("create table main (n integer, adjwt5 real, PBA5 text, "
                               "glsspc5 real, nfloor5 real, bldlen5 real, bldwid5 real)"));
            run(QStringLiteral("create table sets (setname text collate nocase)"));
            // The placeholders follow the column order of the table, not the member order of
            // Building: weight, activity code, glass, floors, length, width. The binds below must
            // keep that order.
            q.prepare(QStringLiteral("insert into main values (1, ?, ?, ?, ?, ?, ?)"));
            for (const Building& b : buildings) {
                q.addBindValue(b.weight);
                q.addBindValue(QString::fromLatin1(b.pba));
                // Storing value times weight lets sum(column)/sum(adjwt5) give the weighted mean.
                // It also means the tool's filter compares products: the building with a million
                // floors and weight 50 is stored as 50,000,000, well over the limit of 1,000,000.
                q.addBindValue(b.glass * b.weight);
                q.addBindValue(b.floors * b.weight);
                q.addBindValue(b.len * b.weight);
                q.addBindValue(b.wid * b.weight);
                if (!q.exec())
                    throw std::runtime_error(q.lastError().text().toStdString());
            }
        }
        // The inner block has ended by now, so the query and the database handle are gone. Qt
        // warns that a connection is still in use if it is removed while either is alive.
        QSqlDatabase::removeDatabase(name);
    }
    // The file lives in the temporary directory owned by this object and is deleted with it.
    // Declare the fixture before the Program that opens it, so that it is destroyed last.
    QString path() const { return m_dir.filePath(QStringLiteral("kesta.mdb")); }

private:
    static inline int s_count = 0;
    QTemporaryDir m_dir;
};

// Weighted means: len 100.4, wid 60.6, floors 2.44, glass 2.5; the two buildings left out by
// the tool's own filter would spoil every mean.
const std::vector<Building> kWorkedExample = {
    {4, 90.0, 60.0, 2.0, 1.0},
    {6, 644.0 / 6, 366.0 / 6, 16.4 / 6, 21.0 / 6},
    {50, 0.0, 500.0, 90.0, 4.0},        // no length
    {50, 900.0, 500.0, 1000000.0, 4.0}, // a million floors
};

// The expected values are the finished display strings, with units and thousands separators, so
// each row checks the arithmetic, the rounding and the formatting together.
struct EnvelopeCase {
    const char* name;
    std::vector<Building> buildings;
    const char* Stories;
    const char* length;
    const char* wideness;
    const char* Roof;
    const char* Volume;
    const char* TotalWall;
    const char* ratio;
    const char* Glass;
};

class Envelope : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(Envelope, Fields) {
    const EnvelopeCase& c = GetParam();
    FixtureDatabase db(c.buildings);
    Program p(db.path());
    // The heading quotes the selected entry of this list, so entry 0 is what puts "Big offices"
    // into the label checked below.
    p.st.setListEntries({QStringLiteral("Big offices"), QStringLiteral("Untitled")});
    p.st.setListSelected(0);
    showEnvelope(p.ctx);

    const EnvelopeState& e = p.st.envelope;
    // Each prompt is reported with its text and the test carries on, so a failing step can be
    // matched with the field it left wrong.
    for (const auto& pr : p.user.prompts)
        ADD_FAILURE() << pr.title.toStdString() << ": " << pr.text.toStdString();
    EXPECT_TRUE(e.loaded && e.visible);
    EXPECT_FALSE(p.st.hourglass());
    EXPECT_EQ(e.thelabel, QStringLiteral("Average Building Envelope for the \"Big offices\" Set"));
    EXPECT_EQ(e.Stories.toStdString(), c.Stories);
    EXPECT_EQ(e.length.toStdString(), c.length);
    EXPECT_EQ(e.wideness.toStdString(), c.wideness);
    EXPECT_EQ(e.Roof.toStdString(), c.Roof);
    EXPECT_EQ(e.Volume.toStdString(), c.Volume);
    EXPECT_EQ(e.TotalWall.toStdString(), c.TotalWall);
    EXPECT_EQ(e.ratio.toStdString(), c.ratio);
    EXPECT_EQ(e.Glass.toStdString(), c.Glass);
}

// Roof and height come from the unrounded means: 100.4 x 60.6 = 6084.24 gives 6,084, where the
// displayed 100 x 61 would give 6,100, and 2.44 floors at 10 ft give 24, not 20. Volume then uses
// the rounded pair, 6084 x 24 = 146,016. The wall is twice length plus width times height, 2 x 161
// x 24 = 7,728. The ratio figures agree with volume over wall plus roof: 146016 / 13812 = 10.57,
// shown as 11. The mean glass class 2.5 rounds to 2, hence "25% to 50%".
const EnvelopeCase kEnvelopeCases[] = {
    // L 100, W 61, S 2; R 6084; H 24; V 146016; A 7728; Q 10.57
    {"worked_example", kWorkedExample, "2", "100 ft", "61 ft", "6,084 sqft", "146,016 cuft",
     "7,728 sqft", "1 to 11", "25% to 50%"},
    // H = 22.5 goes to 22, glass 3.5 to 4; R 1000, V 22000, A 3080, Q 5.39
    {"halves_to_even",
     {{1, 50.0, 20.0, 2.25, 3.5}},
     "2",
     "50 ft",
     "20 ft",
     "1,000 sqft",
     "22,000 cuft",
     "3,080 sqft",
     "1 to 5",
     "more than 75%"},
    // 2.5 floors round to 2, 0.5 ft to 0, 1.5 ft to 2, glass 0.4 to 0; R 1, H 25, A 100,
    // Q 0.25 shows as nothing
    {"small_values",
     {{2, 0.5, 1.5, 2.5, 0.4}},
     "2",
     "0 ft",
     "2 ft",
     "1 sqft",
     "25 cuft",
     "100 sqft",
     "1 to ",
     "Unknown"},
};

// The name becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Envelope, ::testing::ValuesIn(kEnvelopeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EnvelopeStatement, AppendsOrReplacesTheClauseAndGoesToTheClipboard) {
    FixtureDatabase db(kWorkedExample);
    Program p(db.path());
    // A known earlier content proves that the statement overwrites the clipboard.
    p.user.clipboardText = QStringLiteral("before");
    showEnvelope(p.ctx);
    // With no criteria chosen, the tool's own filter becomes the whole Where clause. The
    // comparison is exact, including the two spaces before "Where".
    EXPECT_EQ(p.user.clipboardText,
              QStringLiteral("Select (sum([glsspc5])/sum([adjwt5])) as glass, "
                             "(sum([nfloor5])/sum([adjwt5])) as stories, "
                             "(sum([bldlen5])/sum([adjwt5])) as len, "
                             "(sum([bldwid5])/sum([adjwt5])) as wid from main  Where ([bldlen5] > "
                             "0 AND [nfloor5] < 1000000)"));
    // No entry selected in the sets list: the heading quotes an empty name.
    EXPECT_EQ(p.st.envelope.thelabel, QStringLiteral("Average Building Envelope for the \"\" Set"));

    Criteria b;
    b.set(G::PBA, 0, 0);
    b.set(G::PBA, 7, 1);
    // With a criterion set, the filter is joined to the clause by AND. The expected text calls
    // makesql itself, so this checks how the parts are joined, not how the clause is worded.
    EXPECT_EQ(envelopeStatement(b),
              QStringLiteral("Select (sum([glsspc5])/sum([adjwt5])) as glass, "
                             "(sum([nfloor5])/sum([adjwt5])) as stories, "
                             "(sum([bldlen5])/sum([adjwt5])) as len, "
                             "(sum([bldwid5])/sum([adjwt5])) as wid from main ") +
                  makesql(b, u"short") +
                  QStringLiteral(" AND ([bldlen5] > 0 AND [nfloor5] < 1000000)"));
}

TEST(EnvelopeEmptySet, EachFailingStepReportsAndTheWindowStillOpens) {
    FixtureDatabase db(kWorkedExample);
    Program p(db.path());
    p.st.boxes.set(G::PBA, 0, 0);
    // All fixture buildings carry the default code "02", so this choice matches no row and each
    // sum comes back null.
    p.st.boxes.set(G::PBA, 14, 1); // no vacant building in the fixture
    showEnvelope(p.ctx);

    std::vector<std::string> texts;
    for (const auto& pr : p.user.prompts) {
        EXPECT_EQ(pr.title, QStringLiteral("getevelopeerr"));
        texts.push_back(pr.text.toStdString());
    }
    // Lengths and floors, roof, height, wall, ratio (no roof area), glass.
    EXPECT_EQ(texts, (std::vector<std::string>{"Invalid use of Null", "Invalid use of Null",
                                               "Invalid use of Null", "Invalid use of Null",
                                               "Division by zero", "Invalid use of Null"}));
    const EnvelopeState& e = p.st.envelope;
    EXPECT_TRUE(e.loaded && e.visible);
    EXPECT_FALSE(p.st.hourglass());
    EXPECT_EQ(e.Stories, QString());
    EXPECT_EQ(e.Roof, QString());
    EXPECT_EQ(e.Volume, QStringLiteral(" cuft")); // zero roof times zero height
    EXPECT_EQ(e.Glass, QString());
}

TEST(EnvelopeNoRoof, RatioReportsDivisionByZero) {
    // The roof is 0.4 x 0.4 = 0.16 sqft, which rounds to zero, although the building itself passes
    // the filter because its length is above zero.
    FixtureDatabase db({{3, 0.4, 0.4, 1.0, 1.0}});
    Program p(db.path());
    showEnvelope(p.ctx);
    ASSERT_EQ(p.user.prompts.size(), 1u);
    EXPECT_EQ(p.user.prompts[0].title, QStringLiteral("getevelopeerr"));
    EXPECT_EQ(p.user.prompts[0].text, QStringLiteral("Division by zero"));
    // A zero roof is shown as a blank before the unit, unlike a zero length, which the
    // small_values case shows as "0 ft".
    EXPECT_EQ(p.st.envelope.Roof, QStringLiteral(" sqft"));
    EXPECT_EQ(p.st.envelope.ratio, QString());
    // Glass is worked out after the ratio, so a filled field here shows that the division error
    // did not end the run.
    EXPECT_EQ(p.st.envelope.Glass, QStringLiteral("25% or less"));
}

TEST(EnvelopeWindow, ClosingUnloadsIt) {
    FixtureDatabase db(kWorkedExample);
    Program p(db.path());
    showEnvelope(p.ctx);
    closeEnvelope(p.ctx);
    EXPECT_FALSE(p.st.envelope.loaded);
    EXPECT_FALSE(p.st.envelope.visible);
    // Closing puts the heading back to its initial wording and empties the fields, so no figures
    // from the earlier set remain in the state.
    EXPECT_EQ(p.st.envelope.thelabel, QStringLiteral("Average Building Dimensions"));
    EXPECT_EQ(p.st.envelope.Roof, QString());
}

TEST(EnvelopeBrokenDatabase, ReportsAndGoesOn) {
    Program p(QString{}); // no database in the program's folder
    showEnvelope(p.ctx);
    ASSERT_FALSE(p.user.prompts.empty());
    // Only the first message is checked, and it must name the database file; how many more follow
    // is left open.
    EXPECT_TRUE(p.user.prompts[0].text.contains(QStringLiteral("kesta.mdb")));
    EXPECT_TRUE(p.st.envelope.visible);
    // The hourglass must be switched off on the failure path as well, or the program would go on
    // looking busy.
    EXPECT_FALSE(p.st.hourglass());
}

} // namespace
