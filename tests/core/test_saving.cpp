// Where the save dialogs propose to save, how a chosen name becomes a path, and the
// confirmation of a save.
#include "core/saving.h"

#include "support/fixture.h"
#include "support/smallfs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// The same request for each dialog test, so differences in the chosen path come from the answer
// and the proposed folder.
User::SaveRequest request() {
    User::SaveRequest r;
    r.title = QStringLiteral("Save As");
    r.defaultName = QStringLiteral("KESTADAT.xls");
    r.defaultSuffix = QStringLiteral("xls");
    r.filters = QStringList{QStringLiteral("Excel (*.xls)")};
    return r;
}

TEST(SaveFolders, WritableProgramFolderFirstThenTheFolderEachDialogLastSavedInto) {
    ensureCoreApplication();
    TemporaryHome home;
    Program p(QString{});
    // Folders are compared as text below, so both sides need the same cleaned form.
    const QString program = QDir::cleanPath(p.folder.path());
    EXPECT_EQ(proposedFolder(p.ctx, QStringLiteral("export")), program);

    QTemporaryDir elsewhere;
    const QString there = QDir::cleanPath(elsewhere.path());
    // A null string means success. The save also records its folder under the dialog's key, here
    // "export".
    EXPECT_TRUE(
        saveBytes(p.ctx, QStringLiteral("export"), there + QStringLiteral("/a.xls"), "a").isNull());
    EXPECT_EQ(proposedFolder(p.ctx, QStringLiteral("export")), there);
    // The key "chart" has saved nothing yet, so it still gets the program's folder.
    EXPECT_EQ(proposedFolder(p.ctx, QStringLiteral("chart")), program); // its own memory

    // A failed save moves nothing.
    EXPECT_FALSE(saveBytes(p.ctx, QStringLiteral("export"),
                           home.path() + QStringLiteral("/missing/b.xls"), "b")
                     .isNull());
    EXPECT_EQ(proposedFolder(p.ctx, QStringLiteral("export")), there);

    // A remembered folder that is gone gives way to the program's folder again.
    const QString gone = home.path() + QStringLiteral("/gone");
    ASSERT_TRUE(QDir().mkdir(gone));
    EXPECT_TRUE(
        saveBytes(p.ctx, QStringLiteral("chart"), gone + QStringLiteral("/c.png"), "c").isNull());
    EXPECT_EQ(proposedFolder(p.ctx, QStringLiteral("chart")), gone);
    // Whether the remembered folder exists is looked at when a proposal is asked for, not only
    // when it is stored.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    EXPECT_EQ(proposedFolder(p.ctx, QStringLiteral("chart")), program);
}

TEST(SaveFolders, ReadOnlyProgramFolderProposesTheDocumentsFolder) {
    ensureCoreApplication();
    ReadOnlyFolder ro;
    if (!ro.ok())
        GTEST_SKIP() << "no read-only folder can be made here: " << ro.why().toStdString();
    const QString program = ro.path();
    // If this folder could be written after all, it would itself be proposed and the checks below
    // would prove nothing.
    ASSERT_FALSE(writableFolder(program));

    MainState st;
    QueuedUser user;
    // Put together by hand because the program folder has to be the read-only one.
    Context ctx{st, user, program};
    {
        // The first home ends with this block, before the second is made. The same context serves
        // both, so the documents folder must be looked up afresh on each call.
        TemporaryHome home;
        EXPECT_EQ(proposedFolder(ctx, QStringLiteral("export")), home.documents());
        EXPECT_EQ(documentsFolder(), home.documents());

        // The dialog opens there with the same default name, and a bare name lies there.
        user.answer(QStringLiteral("KESTADAT.xls"));
        // The answer was queued beforehand because the question is put and answered within this
        // call.
        const auto chosen = askSavePath(ctx, QStringLiteral("export"), request());
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->path, home.documents() + QStringLiteral("/KESTADAT.xls"));
        ASSERT_EQ(user.prompts.size(), 1u);
        EXPECT_EQ(user.prompts[0].folder, home.documents());
        EXPECT_EQ(user.prompts[0].text, QStringLiteral("KESTADAT.xls"));
    }
    {
        TemporaryHome bare(false); // no documents folder: the home folder
        // The dialog above chose a path but saved nothing, so no remembered folder gets in the way
        // here.
        EXPECT_EQ(proposedFolder(ctx, QStringLiteral("export")), bare.path());
    }
}

TEST(SaveFolders, RelativeAnswersLieInTheProposedFolderAndCancelIsNothing) {
    Program p(QString{});
    // Answers are used up in the order they are queued, one for each askSavePath call below.
    p.user.answer(QStringLiteral("sub/../out.wks"));
    p.user.answer(QStringLiteral("/elsewhere/abs.xls"));
    p.user.answer(QStringLiteral("cancel"));
    const auto a = askSavePath(p.ctx, QStringLiteral("export"), request());
    ASSERT_TRUE(a);
    // The path is cleaned as text, so "sub" need not exist. The typed suffix .wks stays, although
    // the request's default is xls.
    EXPECT_EQ(a->path, QDir::cleanPath(p.folder.path()) + QStringLiteral("/out.wks"));
    const auto b = askSavePath(p.ctx, QStringLiteral("export"), request());
    ASSERT_TRUE(b);
    // An absolute answer ignores the proposed folder. Asking writes nothing, so /elsewhere need
    // not exist.
    EXPECT_EQ(b->path, QStringLiteral("/elsewhere/abs.xls"));
    EXPECT_FALSE(askSavePath(p.ctx, QStringLiteral("export"), request()));
}

TEST(SavedNote, NamesFileAndSizeWithThePathInItsTipAndGoesAfterAFailure) {
    Program p(QString{});
    int changes = 0;
    QObject::connect(&p.st, &MainState::noteChanged, &p.st, [&] { ++changes; });
    const QString path = p.folder.file(QStringLiteral("report.xls"));
    EXPECT_TRUE(saveBytes(p.ctx, QStringLiteral("export"), path, QByteArray(12595, 'x')).isNull());
    // 12595 / 1024 = 12.2998, shown with one decimal as 12.3 KB.
    EXPECT_EQ(p.st.note().text, QStringLiteral("Saved report.xls (12.3 KB)"));
    EXPECT_EQ(p.st.note().tip, QDir::toNativeSeparators(path));
    EXPECT_EQ(p.st.note().ms, 5000);
    EXPECT_EQ(changes, 1);

    // The path now names a regular file, so nothing can lie below it and the save must fail.
    const QString why =
        saveBytes(p.ctx, QStringLiteral("export"), path + QStringLiteral("/below"), "x");
    EXPECT_EQ(why, QStringLiteral("Not a directory"));
    EXPECT_TRUE(p.st.note().text.isEmpty());
    // Clearing the shown note counts as a change of its own, the second after the one that set it.
    EXPECT_EQ(changes, 2);
    // A failure with no note showing says nothing either.
    saveBytes(p.ctx, QStringLiteral("export"), path + QStringLiteral("/below"), "x");
    // The note was already empty, so clearing it again sends no signal.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(p.user.prompts.empty()); // no box: the callers tell failures their own way
}

TEST(SavedNote, SizesForPeople) {
    // The unit is chosen after rounding: 1048524 / 1024 = 1023.949 still gives 1023.9 KB, but
    // 1048575 / 1024 = 1023.999 would round to 1024.0 KB and so becomes 1.0 MB. The 3 is widened
    // before its shift because 3 << 30 does not fit a 32-bit int.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 bytes"},      {1, "1 byte"},       {1023, "1023 bytes"},
        {1024, "1.0 KB"},    {12595, "12.3 KB"},  {1048524, "1023.9 KB"},
        {1048575, "1.0 MB"}, {5 << 20, "5.0 MB"}, {qint64(3) << 30, "3.0 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(sizeText(bytes).toStdString(), text) << bytes;
}

TEST(SaveMessage, NamesTheFileAndTheReason) {
    // The message carries the full path, unlike the note after a save, which shows the bare file
    // name and leaves the path to its tip.
    EXPECT_EQ(
        couldNotBeWritten(QStringLiteral("/x/keep.xls"), QStringLiteral("No space left on device")),
        QStringLiteral("The file /x/keep.xls could not be written: No space left on device"));
}

} // namespace
