// The loaded survey: the store and bitmaps read in the background, the facts the windows ask
// of it (box counts, the sampling errors of stored sets' criteria) against SQL, kept by clause.
#include "survey/loaded.h"

#include "criteria/composer.h"
#include "sets/restore.h"
#include "support/fixture.h"
#include "support/same_figures.h"
#include "support/sql_estimator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// The assertion returns from this helper alone: after a timeout the failure is recorded but the
// calling test runs on, so tests that depend on the result check the state themselves.
void waitReady() {
    ASSERT_TRUE(Pending::waitAll(60000));
}

class LoadedSurveyTest : public ::testing::Test {
protected:
    // The load is started but not waited for, so every test of this fixture begins while the
    // survey is still loading, and two of them rely on that.
    void SetUp() override {
        ensureCoreApplication();
        survey.load(folder.file(QStringLiteral("kesta.mdb")));
    }
    // Declared before the survey because members are destroyed in reverse order: the survey goes
    // before the folder that holds its file.
    ProgramFolder folder;
    LoadedSurvey survey;
};

TEST_F(LoadedSurveyTest, LoadsOnceInTheBackground) {
    EXPECT_TRUE(survey.loading());
    EXPECT_EQ(survey.store(), nullptr);
    // An empty optional means the count is not known yet, which differs from a count of 0.
    EXPECT_EQ(survey.boxCount(G::PBA, 7), std::nullopt);
    QSignalSpy loaded(&survey, &LoadedSurvey::stateChanged);
    QSignalSpy changed(&survey, &SurveyFacts::changed);
    waitReady();
    ASSERT_TRUE(survey.ready());
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(changed.count(), 1); // the box counts are known now
    const auto store = survey.store();
    survey.load(folder.file(QStringLiteral("kesta.mdb"))); // the same file: nothing to do
    EXPECT_TRUE(survey.ready());
    EXPECT_EQ(survey.store(), store);
    EXPECT_EQ(survey.loader().generation(), 1u);
}

TEST_F(LoadedSurveyTest, TheSamplingErrorsOfStoredSetsAreTheSqlEstimatorsAndAreKept) {
    waitReady();
    const Database db = Database::openFile(folder.file(QStringLiteral("kesta.mdb")));
    std::vector<std::pair<QString, Criteria>> sets;
    for (Snapshot s = db.snapshot(QStringLiteral("Select * from sets order by [setname]"));
         !s.eof(); s.moveNext())
        sets.emplace_back(s.text(u"setname"), storedCriteria(s));
    ASSERT_GE(sets.size(), 6u);
    Criteria fuels;
    fuels.set(G::Fuels, 0, 0);
    fuels.set(G::Electricity, 1, 1);
    fuels.set(G::Gas, 2, 1);
    sets.emplace_back(QStringLiteral("fuel uses"), fuels);

    QSignalSpy changed(&survey, &SurveyFacts::changed);
    // This pass only asks. Every question is put before the wait, so several estimates are
    // outstanding together, and each must announce itself with one signal.
    for (const auto& [name, boxes] : sets)
        EXPECT_EQ(survey.reliability(boxes), nullptr) << name.toStdString();
    waitReady();
    EXPECT_EQ(changed.count(), static_cast<int>(sets.size()));
    for (const auto& [name, boxes] : sets) {
        SCOPED_TRACE(name.toStdString());
        const std::shared_ptr<const Reliability> got = survey.reliability(boxes);
        ASSERT_NE(got, nullptr);
        expectSameReliability(*got, estimateReliability(db, makesql(boxes, u"short")),
                              name.toStdString());
        // Kept by clause: asked again, the same figures at once.
        EXPECT_EQ(survey.reliability(boxes), got);
        // Comparing shared pointers compares addresses, so equal figures in a newly computed
        // object would fail here.
        EXPECT_EQ(survey.known(makesql(boxes, u"short")), got);
    }
    EXPECT_FALSE(survey.estimates().pending());
    EXPECT_EQ(changed.count(), static_cast<int>(sets.size()));
}

TEST_F(LoadedSurveyTest, ClausesSqlWouldRefuseHaveNoFiguresAndAreNotAskedAgain) {
    waitReady();
    Criteria none;
    none.set(G::PBA, 0, 0); // no activity ticked at all
    EXPECT_EQ(survey.reliability(none), nullptr);
    waitReady();
    // A null answer stands both for "not known yet" and for "no figures", so it cannot show
    // whether the question was put again. The generation, taken once the first question has
    // settled, can.
    const std::uint64_t asked = survey.estimates().generation();
    EXPECT_EQ(survey.reliability(none), nullptr);
    EXPECT_FALSE(survey.estimates().pending());
    EXPECT_EQ(survey.estimates().generation(), asked);
}

TEST_F(LoadedSurveyTest, QuestionsAskedWhileLoadingAreAnsweredOnceLoaded) {
    Criteria offices;
    offices.set(G::PBA, 0, 0);
    offices.set(G::PBA, 7, 1);
    // Had the load already finished, the test would pass without touching the case it is for.
    ASSERT_TRUE(survey.loading());
    EXPECT_EQ(survey.reliability(offices), nullptr);
    waitReady();
    // Nothing repeats the question between the load and this line, so it must have been kept and
    // answered within the one wait.
    EXPECT_NE(survey.reliability(offices), nullptr);
}

TEST(LoadedSurvey, AFileThatCannotBeReadFailsAndAnswersNothing) {
    ensureCoreApplication();
    QTemporaryDir dir;
    LoadedSurvey survey;
    survey.load(dir.filePath(QStringLiteral("kesta.mdb")));
    waitReady();
    EXPECT_EQ(survey.state(), LoadedSurvey::State::Failed);
    EXPECT_TRUE(survey.failure().contains(QStringLiteral("cannot be found")))
        << survey.failure().toStdString();
    EXPECT_EQ(survey.boxCount(G::PBA, 0), std::nullopt);
    EXPECT_EQ(survey.reliability(Criteria()), nullptr);
    // A question put to a failed survey must leave nothing outstanding.
    EXPECT_FALSE(Pending::any());
}

TEST(LoadedSurvey, AFileLockedLongerThanAConnectionWaitsIsReadOnceItIsFree) {
    // A writer that holds the file past the connection's wait (a commit on a busy disk) once
    // left the counts unavailable for the rest of the run.
    ensureCoreApplication();
    // The fixture would start loading in its set-up, but here the lock has to be taken first.
    ProgramFolder folder;
    const QString path = folder.file(QStringLiteral("kesta.mdb"));
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);

    LoadedSurvey survey;
    survey.load(path);
    QElapsedTimer held;
    held.start();
    // Events are processed rather than slept through, so a failure reported while the lock is held
    // would reach the survey. 2600 ms outlasts the 2000 ms wait by 600.
    while (held.elapsed() < 2600) // past the 2 s a connection waits
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Running out of one connection's wait must leave the survey loading, not failed.
    EXPECT_TRUE(survey.loading()) << survey.failure().toStdString();
    ASSERT_EQ(sqlite3_exec(writer, "commit", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);

    waitReady();
    ASSERT_TRUE(survey.ready()) << survey.failure().toStdString();
    EXPECT_EQ(survey.boxCount(G::PBA, 7), 1306);
}

} // namespace
