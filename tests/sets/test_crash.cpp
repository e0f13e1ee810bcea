// A process killed while it stores sets leaves a sound table holding every finished store.
#include "sets/record.h"
#include "sets/sets_fixture.h"

#include <QSet>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kesta;
using namespace kesta::test;

namespace {

[[noreturn]] void storeForever(const QString& folder, int out) {
    MainState st;
    QueuedUser user;
    Context ctx{st, user, folder};
    showTexts(st, {{"nblds", "12.30"}, {"bldcount", "25"}, {"mf", "1,234.56"}});
    for (int i = 0;; ++i) {
        st.boxes.set(G::PBA, 0, i % 2);
        st.boxes.set(G::PBA, 1 + i % 14, 1);
        dostore(ctx, QStringLiteral("Set %1").arg(i));
        if (!user.prompts.empty())
            _exit(3); // a store reported an error
        if (write(out, &i, sizeof i) != sizeof i)
            _exit(4);
    }
}

TEST(Crash, KilledWhileStoringLosesNothingThatWasStored) {
    SetsProgram p;
    insertSet(p.db(), QStringLiteral("All Buildings"));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        storeForever(p.folder.path(), fds[1]);
    }
    close(fds[1]);
    usleep(400 * 1000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << WEXITSTATUS(status);

    QSet<QString> finished;
    int i = 0;
    while (read(fds[0], &i, sizeof i) == sizeof i)
        finished.insert(QStringLiteral("Set %1").arg(i));
    close(fds[0]);
    ASSERT_GT(finished.size(), 3) << "too few stores to mean anything";

    Database db = Database::openFile(p.db());
    const Snapshot check = db.snapshot(QStringLiteral("pragma integrity_check"));
    ASSERT_EQ(check.recordCount(), 1);
    EXPECT_EQ(check.field(u"integrity_check").toString(), QStringLiteral("ok"));

    Snapshot rows = db.snapshot(QStringLiteral("Select * from sets"));
    QSet<QString> stored;
    for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
        const QString name = rows.text(u"setname");
        stored.insert(name);
        if (name != QLatin1String("All Buildings")) {
            // Each row is whole: its last column was written with its first.
            EXPECT_DOUBLE_EQ(rows.number(u"mf"), 1234.56) << name.toStdString();
            EXPECT_FALSE(rows.isNull(u"dsms")) << name.toStdString();
        }
    }
    for (const QString& n : finished)
        EXPECT_TRUE(stored.contains(n)) << n.toStdString();
    // At most the store in flight when the process died went in without being reported.
    EXPECT_LE(stored.size(), finished.size() + 2);
}

} // namespace
