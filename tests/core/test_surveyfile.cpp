// The owner of the open survey file: which changes made outside the program it finds, which of
// them change `main`, and that the program's own commits are none.
#include "core/surveyfile.h"

#include "core/database.h"
#include "support/fixture.h"

#include <QFile>
#include <QSignalSpy>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

using Change = SurveyFile::Change;

void exec(const QString& path, const QString& sql) {
    const Database db = Database::openFile(path);
    db.exec(sql);
}

/// A copy of the bundled survey beside the file, with `main` cut to its first records.
QString otherFile(const ProgramFolder& f, int records) {
    const QString other = f.file(QStringLiteral("other.mdb"));
    QFile::copy(bundledDatabase(), other);
    QFile::setPermissions(other, QFile::ReadOwner | QFile::WriteOwner);
    exec(other, QStringLiteral("delete from main where rowid > %1").arg(records));
    return other;
}

void copyOver(const QString& from, const QString& to) {
    QFile in(from), out(to);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    ASSERT_TRUE(out.open(QIODevice::ReadWrite));
    ASSERT_TRUE(out.resize(0));
    ASSERT_EQ(out.write(in.readAll()), in.size());
}

struct Case {
    const char* name;
    std::function<void(const ProgramFolder&, const QString& db)> change;
    Change found;
};

const Case kCases[] = {
    {"nothing", [](const ProgramFolder&, const QString&) {}, Change::None},
    {"a set stored by another program",
     [](const ProgramFolder&, const QString& db) {
         exec(db, QStringLiteral("insert into sets (setname) values ('elsewhere')"));
     },
     Change::Sets},
    {"sets deleted",
     [](const ProgramFolder&, const QString& db) {
         exec(db, QStringLiteral("delete from sets where setname <> 'All Buildings'"));
     },
     Change::Sets},
    {"a record of main changed",
     [](const ProgramFolder&, const QString& db) {
         exec(db, QStringLiteral("update main set sqft5 = sqft5 + 1 where rowid = 7"));
     },
     Change::Main},
    {"another survey renamed over it",
     [](const ProgramFolder& f, const QString& db) {
         ASSERT_EQ(std::rename(QFile::encodeName(otherFile(f, 100)).constData(),
                               QFile::encodeName(db).constData()),
                   0);
     },
     Change::Main},
    {"another survey copied over in place",
     [](const ProgramFolder& f, const QString& db) { copyOver(otherFile(f, 100), db); },
     Change::Main},
    {"the file removed", [](const ProgramFolder&, const QString& db) { QFile::remove(db); },
     Change::Main},
    {"the file switched to write-ahead logging",
     [](const ProgramFolder&, const QString& db) {
         exec(db, QStringLiteral("pragma journal_mode = wal"));
     },
     Change::Main},
};

/// A copy of the survey and its owner, the digest of main taken.
struct Owned {
    Owned() : db((ensureCoreApplication(), folder.file(QStringLiteral("kesta.mdb")))), file(db) {
        file.takeDigest();
        EXPECT_TRUE(Pending::waitAll(60000));
    }
    ProgramFolder folder;
    QString db;
    SurveyFile file;
};

class Changes : public ::testing::TestWithParam<Case> {};

TEST_P(Changes, AreFoundAndToldApart) {
    Owned o;
    const ProgramFolder& folder = o.folder;
    const QString& db = o.db;
    SurveyFile& file = o.file;
    QSignalSpy told(&file, &SurveyFile::changed);
    const std::uint64_t epoch = Database::surveyEpoch();

    GetParam().change(folder, db);
    EXPECT_EQ(file.check(), GetParam().found);
    EXPECT_EQ(told.size(), GetParam().found == Change::None ? 0 : 1);
    const bool main = GetParam().found == Change::Main;
    EXPECT_EQ(file.generation(), main ? 1u : 0u);
    EXPECT_EQ(Database::surveyEpoch(), epoch + (main ? 1 : 0));
    // Taken in once: the next look finds nothing new.
    ASSERT_TRUE(Pending::waitAll(60000));
    EXPECT_EQ(file.check(), Change::None);
}

INSTANTIATE_TEST_SUITE_P(SurveyFile, Changes, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
});

// The program's own commits are none; one that an outside commit came beside is not alone.
TEST(SurveyFile, OwnCommitsAreNoChange) {
    Owned o;
    const QString& db = o.db;
    SurveyFile& file = o.file;
    QSignalSpy told(&file, &SurveyFile::changed);
    for (int i = 0; i < 3; ++i) {
        exec(db, QStringLiteral("insert into sets (setname) values ('mine %1')").arg(i));
        file.committed();
    }
    EXPECT_EQ(file.check(), Change::None);
    EXPECT_EQ(told.size(), 0);

    exec(db, QStringLiteral("insert into sets (setname) values ('theirs')"));
    exec(db, QStringLiteral("insert into sets (setname) values ('mine')"));
    file.committed();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.at(0).at(0).value<Change>(), Change::Sets);
    EXPECT_EQ(file.generation(), 0u);
}

// Until the digest of main has been taken, a change of the file is taken for one of main.
TEST(SurveyFile, BeforeTheDigestEveryChangeIsOneOfMain) {
    ensureCoreApplication();
    ProgramFolder folder;
    const QString db = folder.file(QStringLiteral("kesta.mdb"));
    SurveyFile file(db);
    exec(db, QStringLiteral("insert into sets (setname) values ('elsewhere')"));
    EXPECT_EQ(file.check(), Change::Main);
    // The digest is taken afresh after a change of main: the next change of sets is told apart.
    ASSERT_TRUE(Pending::waitAll(60000));
    exec(db, QStringLiteral("insert into sets (setname) values ('again')"));
    EXPECT_EQ(file.check(), Change::Sets);
}

// The digest leaves out what a change of sets touches, and nothing else.
TEST(SurveyFile, TheDigestOfMainFollowsMainAlone) {
    ensureCoreApplication();
    ProgramFolder folder;
    const QString db = folder.file(QStringLiteral("kesta.mdb"));
    const std::optional<std::uint64_t> first = mainDigest(db);
    ASSERT_TRUE(first);
    exec(db, QStringLiteral("insert into sets (setname, pbas) values ('long', '%1')")
                 .arg(QString(5000, QLatin1Char('1'))));
    EXPECT_EQ(mainDigest(db), first);
    // The pages the deleted rows leave go to the free list.
    exec(db, QStringLiteral("delete from sets"));
    EXPECT_EQ(mainDigest(db), first);
    exec(db, QStringLiteral("update main set PBA5 = '03' where rowid = 11"));
    EXPECT_NE(mainDigest(db), first);
    EXPECT_FALSE(mainDigest(folder.file(QStringLiteral("none.mdb"))));
}

} // namespace
