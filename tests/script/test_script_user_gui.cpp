// The scripted user of kesta-script: how queued answers meet prompts, and what is recorded.
// The driver's sources belong to its executable alone, so the one under test is compiled here.
#include "script/script_user.cpp"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::script;

namespace {

using A = ScriptUser::Answer;

// Prompts take answers from the front of one queue, so the order of the calls below decides which
// question gets which answer.
TEST(ScriptUser, QuestionsTakeQueuedAnswersAndOkBoxesTakeNone) {
    ScriptUser u(QStringLiteral("/prog"));
    u.queue({A::No, {}});
    u.queue({A::Ok, {}});
    u.queue({A::Text, QStringLiteral("x")});
    // Both names refer to the same object, so this call shares the queue and the records with
    // those made through u.
    User& user = u; // the default arguments live on the interface
    EXPECT_EQ(user.message(QStringLiteral("T"), QStringLiteral("only OK")), User::Reply::Ok);
    // The default reply is Yes, so a queued Ok can be told apart from the No before it and from a
    // Cancel.
    const auto ask = [&] {
        return u.message(QStringLiteral("Q"), QStringLiteral("?"), User::Buttons::YesNoCancel,
                         User::Icon::Warning, User::Reply::Yes);
    };
    // Getting No here proves that the OK box before it left the queue untouched.
    EXPECT_EQ(ask(), User::Reply::No);
    EXPECT_EQ(ask(), User::Reply::Yes);    // ok presses the default button
    EXPECT_EQ(ask(), User::Reply::Cancel); // an answer that does not fit
    EXPECT_EQ(ask(), User::Reply::Cancel); // none left
    // One message and four questions were shown; each left a record, whether or not an answer was
    // queued for it.
    const auto r = u.takeRecords();
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].kind, QStringLiteral("message"));
    EXPECT_EQ(r[0].answer, QStringLiteral("ok"));
    EXPECT_EQ(r[1].kind, QStringLiteral("question"));
    EXPECT_EQ(r[1].buttons, QStringLiteral("yesnocancel"));
    EXPECT_EQ(r[1].icon, QStringLiteral("warning"));
    // The default button is recorded as offered, although this question was answered No.
    EXPECT_EQ(r[1].dflt, QStringLiteral("yes"));
    QStringList answers;
    for (const auto& rec : r)
        answers << rec.answer;
    // The queued text "x" cannot answer a question, so it is used up and recorded as cancel, just
    // like the last question, which found the queue empty.
    EXPECT_EQ(answers.join(QLatin1Char(',')), QStringLiteral("ok,no,yes,cancel,cancel"));
    // Taking the records also clears them, so a second call returns nothing.
    EXPECT_TRUE(u.takeRecords().empty());
}

// In an input box a text answer is returned as it is, Ok accepts the proposed text, and Cancel
// gives an empty string.
TEST(ScriptUser, InputBoxesAndFileDialogs) {
    ScriptUser u(QStringLiteral("/prog"));
    u.queue({A::Text, QStringLiteral("Offices")});
    u.queue({A::Ok, {}});
    u.queue({A::Cancel, {}});
    EXPECT_EQ(u.input(QStringLiteral("T"), QStringLiteral("Name?"), QStringLiteral("Untitled")),
              QStringLiteral("Offices"));
    EXPECT_EQ(u.input(QStringLiteral("T"), QStringLiteral("Name?"), QStringLiteral("Untitled")),
              QStringLiteral("Untitled"));
    EXPECT_TRUE(
        u.input(QStringLiteral("T"), QStringLiteral("Name?"), QStringLiteral("U")).isEmpty());

    // The request names no folder, so relative answers land under the user's own folder, /prog.
    const User::SaveRequest req{QStringLiteral("Save"),
                                QStringLiteral("KESTADAT.xls"),
                                QStringLiteral("xls"),
                                {QStringLiteral("Excel (*.xls)"), QStringLiteral("Text (*.txt)"),
                                 QStringLiteral("All Files (*.*)")},
                                0,
                                {}};
    // The three input boxes have emptied the queue, so these answers go to the file dialogs in
    // order.
    u.queue({A::File, QStringLiteral("sub/out.TXT")});
    u.queue({A::File, QStringLiteral("/abs/out.csv")});
    u.queue({A::Ok, {}});
    auto a = u.saveFile(req);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->path, QStringLiteral("/prog/sub/out.TXT"));
    // The filter is found from the extension without regard to case: .TXT picks "*.txt" at index
    // 1, while the path keeps its capitals.
    EXPECT_EQ(a->filterIndex, 1);
    a = u.saveFile(req);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->path, QStringLiteral("/abs/out.csv"));
    // No filter names .csv, so the choice falls to "*.*" at index 2.
    EXPECT_EQ(a->filterIndex, 2);
    a = u.saveFile(req);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->path, QStringLiteral("/prog/KESTADAT.xls"));
    EXPECT_FALSE(u.saveFile(req)); // nothing queued: Cancel

    QStringList answers;
    for (const auto& rec : u.takeRecords())
        answers << rec.kind + QLatin1Char(' ') + rec.answer;
    // The record keeps the name as it was queued, "sub/out.TXT", not the full path that was
    // returned.
    EXPECT_EQ(answers,
              (QStringList{QStringLiteral("input text Offices"), QStringLiteral("input ok"),
                           QStringLiteral("input cancel"), QStringLiteral("file file sub/out.TXT"),
                           QStringLiteral("file file /abs/out.csv"), QStringLiteral("file ok"),
                           QStringLiteral("file cancel")}));
    // With neither a .txt filter nor an All Files entry, the result is 0, the same as the index
    // passed in.
    EXPECT_EQ(filterFor({QStringLiteral("Excel (*.xls)")}, QStringLiteral("a.txt"), 0), 0);
}

// `filter N PATH` keeps filter N whatever PATH's extension; the dialog's folder takes the
// relative names and is recorded with the prompt.
TEST(ScriptUser, FilterAnswersAndTheDialogsFolder) {
    using A = ScriptUser::Answer;
    ScriptUser u(QStringLiteral("/prog"));
    User::SaveRequest req;
    req.title = QStringLiteral("Save As");
    req.defaultName = QStringLiteral("KESTADAT.xls");
    req.filters = {QStringLiteral("Excel (*.xls)"), QStringLiteral("Excel Workbook (*.xlsx)")};
    req.folder = QStringLiteral("/home/u/Documents");
    // Name and filter disagree on purpose: matching by extension would give 1 for book.xlsx, so a
    // result of 0 shows that the explicit number wins.
    u.queue({A::File, QStringLiteral("book.xlsx"), 0});
    u.queue({A::File, QStringLiteral("/abs/t.xls"), 1});
    u.queue({A::File, QStringLiteral("x.xls"), 2}); // no third filter: Cancel
    u.queue({A::Ok, {}});
    auto a = u.saveFile(req);
    ASSERT_TRUE(a);
    // The request's folder takes precedence over /prog for a relative name.
    EXPECT_EQ(a->path, QStringLiteral("/home/u/Documents/book.xlsx"));
    EXPECT_EQ(a->filterIndex, 0);
    a = u.saveFile(req);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->path, QStringLiteral("/abs/t.xls"));
    EXPECT_EQ(a->filterIndex, 1);
    // The unusable answer is still consumed, so the next call gets the queued Ok.
    EXPECT_FALSE(u.saveFile(req));
    a = u.saveFile(req);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->path, QStringLiteral("/home/u/Documents/KESTADAT.xls"));

    QStringList seen;
    for (const auto& rec : u.takeRecords())
        seen << rec.answer + QStringLiteral(" @ ") + rec.folder;
    // The dialog's folder is recorded even where it was not used, as for the absolute path and the
    // cancelled prompt.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("filter 0 book.xlsx @ /home/u/Documents"),
                                 QStringLiteral("filter 1 /abs/t.xls @ /home/u/Documents"),
                                 QStringLiteral("cancel @ /home/u/Documents"),
                                 QStringLiteral("ok @ /home/u/Documents")}));
}

// popup() returns without a choice; the callback runs later from choosePopup(). Opening a second
// menu closes the first.
TEST(ScriptUser, PopupMenusStayOpenUntilChosenOrClosed) {
    ScriptUser u(QStringLiteral("/prog"));
    // -1 is no valid entry, so it shows that no callback has run yet.
    int chosen = -1;
    u.popup(QStringLiteral("first"), {QStringLiteral("One")}, [&](int i) { chosen = i; });
    u.popup(QStringLiteral("sets"), {QStringLiteral("Rename"), QStringLiteral("Delete")},
            [&](int i) { chosen = i; });
    EXPECT_EQ(chosen, -1); // the first was closed without a choice
    // "One" belongs to the closed menu, so the call fails and leaves the second menu open for the
    // next choice.
    EXPECT_FALSE(u.choosePopup(QStringLiteral("One")));
    EXPECT_TRUE(u.choosePopup(QStringLiteral("Delete")));
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(u.popupOpen());
    const auto r = u.takeRecords();
    // There is one record for each menu; the failed choice above added none.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].answer, QStringLiteral("none"));
    EXPECT_EQ(r[1].text, QStringLiteral("Rename\nDelete"));
    EXPECT_EQ(r[1].answer, QStringLiteral("Delete"));
}

} // namespace
