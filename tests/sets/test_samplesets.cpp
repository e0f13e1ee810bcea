// The stored sets the generator writes into a new database. The generator's own source is
// compiled in here, since it belongs to the generator and not to the program's library.
#include "../../surveydb/samplesets.cpp"
#include "sets/sets_fixture.h"

#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// One record for each sample set besides the three of the fixture, which belong to none.
void addSampleRecords(const QString& path) {
    Database db = Database::openFile(path);
    db.exec(QStringLiteral(
        "insert into main (n, adjwt5, sqft5, PBA5, region5, yrconc5, owner5, sqftc5) values "
        "(1, 10, 1e5, '02', 1, 7, '4', 2), (1, 2000, 2e5, '14', 1, 3, '3', 2), "
        "(1, 30, 3e6, '08', 1, 7, '4', 9), (1, 40, 4e5, '03', 3, 7, '1', 2), "
        "(1, 50, 5e5, '05', 2, 7, '4', 2)"));
}

TEST(SampleSets, NamedSetsOnlyWithTheirCriteria) {
    for (const char* file : {"kesta.mdb", "other-name.mdb"}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(file));
        makeSetsDatabase(path);
        addSampleRecords(path);
        surveydb::writeStoredSets(path);

        Database db = Database::openFile(path);
        Snapshot s = db.snapshot(QStringLiteral("Select * from sets order by [setname]"));
        QStringList names;
        for (s.moveFirst(); !s.eof(); s.moveNext())
            names << s.text(u"setname");
        EXPECT_EQ(names.size(), 6) << file;
        EXPECT_TRUE(names.contains(QStringLiteral("All Buildings")));
        EXPECT_TRUE(names.contains(QStringLiteral("Offices")));
        EXPECT_FALSE(names.contains(QStringLiteral("Untitled")));

        const Snapshot all = db.snapshot(QStringLiteral("Select * from sets where [setname] = ?"),
                                         {QStringLiteral("All Buildings")});
        EXPECT_EQ(all.text(u"pbas"), QStringLiteral("0"));
        EXPECT_EQ(all.text(u"fuel"), QStringLiteral("1"));
        const Snapshot schools =
            db.snapshot(QStringLiteral("Select * from sets where [setname] = ?"),
                        {QStringLiteral("Schools Built Before 1950")});
        EXPECT_EQ(schools.text(u"pbas"), QStringLiteral("1"));
        EXPECT_EQ(schools.text(u"yrs"), QStringLiteral("1,2,3,4,5,6"));
        EXPECT_EQ(schools.text(u"regs"), QStringLiteral("0"));
        // Each set carries its own figures: one record of weight 2,000 is 2 thousand buildings.
        EXPECT_DOUBLE_EQ(schools.number(u"nblds"), 2.0);
        EXPECT_EQ(schools.number(u"bldcount"), 1.0);
    }
}

// A survey in which no record belongs to a sample set (a small import, say) stores only the
// sets that have buildings, never one with the figures of the set evaluated before it.
TEST(SampleSets, SetsWithoutBuildingsAreLeftOut) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kesta.mdb"));
    makeSetsDatabase(path);
    Database::openFile(path).exec(QStringLiteral(
        "insert into main (n, adjwt5, sqft5, PBA5, region5) values (1, 10, 1e5, '02', 1)"));
    surveydb::writeStoredSets(path);
    Database db = Database::openFile(path);
    Snapshot s = db.snapshot(QStringLiteral("Select * from sets order by [setname]"));
    QStringList names;
    for (s.moveFirst(); !s.eof(); s.moveNext())
        names << s.text(u"setname");
    EXPECT_EQ(names, (QStringList{QStringLiteral("All Buildings"), QStringLiteral("Offices")}));
    const Snapshot offices = db.snapshot(QStringLiteral("Select * from sets where [setname] = ?"),
                                         {QStringLiteral("Offices")});
    EXPECT_EQ(offices.number(u"bldcount"), 1.0);
}

} // namespace

namespace {

TEST(SampleSets, NoneWithoutSurveyRecords) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kesta.mdb"));
    makeSetsDatabase(path);
    Database::openFile(path).exec(QStringLiteral("delete from main"));
    surveydb::writeStoredSets(path);
    EXPECT_EQ(Database::openFile(path).snapshot(QStringLiteral("Select * from sets")).recordCount(),
              0);
}

} // namespace
