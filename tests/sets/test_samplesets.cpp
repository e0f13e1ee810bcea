// The stored sets the generator writes into a new database. The generator's own source is
// compiled in here, since it belongs to the generator and not to the program's library.
#include "../../surveydb/samplesets.cpp"
#include "setsfixture.h"

#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

TEST(SampleSets, NamedSetsOnlyWithTheirCriteria) {
    for (const char* file : {"kesta.mdb", "other-name.mdb"}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(file));
        makeSetsDatabase(path);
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
    }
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
