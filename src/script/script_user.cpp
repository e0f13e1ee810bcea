/*
 * Stands in for the person at the window: prompts are answered at once from a queue of prepared
 * answers, and each is recorded with the answer it got. A question, an input or a file dialog
 * takes one answer from the front of the queue, and an empty queue or an answer of the wrong kind
 * counts as cancel. A popup works differently: it stays open after the call that shows it, until
 * an item is chosen, it is closed or another popup replaces it. Its record is filled in at that
 * later moment through an index into the record list.
 */
#include "script/script_user.h"

#include "core/context.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>

namespace kesta::script {
namespace {

QString iconName(User::Icon i) {
    switch (i) {
    case User::Icon::Warning:
        return QStringLiteral("warning");
    case User::Icon::Exclamation:
        return QStringLiteral("exclamation");
    case User::Icon::Critical:
        return QStringLiteral("critical");
    case User::Icon::Information:
        return QStringLiteral("information");
    case User::Icon::None:
        break;
    }
    return QStringLiteral("none");
}

QString replyName(User::Reply r) {
    switch (r) {
    case User::Reply::Yes:
        return QStringLiteral("yes");
    case User::Reply::No:
        return QStringLiteral("no");
    case User::Reply::Cancel:
        return QStringLiteral("cancel");
    case User::Reply::Ok:
        break;
    }
    return QStringLiteral("ok");
}

const QString kCancel = QStringLiteral("cancel");

} // namespace

// Gives the answer back as words for the record: a file without a filter is "file out.txt", with
// filter 1 it is "filter 1 out.txt".
QString ScriptUser::Answer::spelled() const {
    switch (kind) {
    case Yes:
        return QStringLiteral("yes");
    case No:
        return QStringLiteral("no");
    case Cancel:
        return kCancel;
    case Ok:
        return QStringLiteral("ok");
    case Text:
        return QStringLiteral("text ") + value;
    case File:
        // The value is appended after arg() has run, so a "%1" inside a file name stays as it is.
        return filter < 0 ? QStringLiteral("file ") + value
                          : QStringLiteral("filter %1 ").arg(filter) + value;
    }
    return {};
}

// Hands over the records so far and leaves the list empty, so each record is delivered once.
std::vector<ScriptUser::Record> ScriptUser::takeRecords() {
    std::vector<Record> out;
    out.swap(m_records);
    // The index would point into the list just given away. A popup still open can be chosen
    // afterwards, but its record keeps the answer "open".
    m_popupRecord = -1;
    return out;
}

// Removes the oldest answer, whether or not it turns out to suit the prompt that asked for it.
std::optional<ScriptUser::Answer> ScriptUser::take() {
    if (m_answers.empty())
        return std::nullopt;
    Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

User::Reply ScriptUser::message(const QString& title, const QString& text, Buttons buttons,
                                Icon icon, Reply defaultButton) {
    // Filled in for a box with OK alone; the question path below overwrites the fields that
    // differ.
    Record r{QStringLiteral("message"), title,          text,
             QStringLiteral("ok"),      iconName(icon), QStringLiteral("ok"),
             QStringLiteral("ok")};
    if (buttons == Buttons::Ok) {
        // A box with OK alone takes nothing from the queue.
        m_records.push_back(r);
        return Reply::Ok;
    }
    r.kind = QStringLiteral("question");
    r.buttons = QStringLiteral("yesnocancel");
    r.dflt = replyName(defaultButton);
    // Stays Cancel when the queue is empty or holds a text or file answer.
    Reply reply = Reply::Cancel;
    if (auto a = take()) {
        switch (a->kind) {
        case Answer::Yes:
            reply = Reply::Yes;
            break;
        case Answer::No:
            reply = Reply::No;
            break;
        case Answer::Ok:
            reply = defaultButton;
            break; // Enter takes the default button
        default:
            break;
        }
    }
    // Records the button that resulted, not the word in the queue: an "ok" answer with No as the
    // default is recorded as "no".
    r.answer = replyName(reply);
    m_records.push_back(r);
    return reply;
}

QString ScriptUser::input(const QString& title, const QString& prompt, const QString& dflt) {
    Record r{QStringLiteral("input"), title, prompt, QStringLiteral("okcancel"),
             QStringLiteral("none"),  dflt,  kCancel};
    // Remains a null string when the prompt is cancelled, which is also what an answer of another
    // kind leads to.
    QString result;
    if (auto a = take()) {
        if (a->kind == Answer::Text) {
            result = a->value;
            r.answer = a->spelled();
        } else if (a->kind == Answer::Ok) {
            result = dflt;
            r.answer = a->spelled();
        }
    }
    m_records.push_back(r);
    return result;
}

// Picks the filter that fits the name's suffix, ignoring case, else the first catch-all filter,
// else the fallback. With "Text (*.txt)" and "All Files (*.*)", "a.TXT" gives 0 and "a.dat" gives
// 1.
int filterFor(const QStringList& filters, const QString& path, int fallback) {
    const QString suffix = QFileInfo(path).suffix();
    static const QRegularExpression patterns(QStringLiteral("\\(([^)]*)\\)"));
    int all = -1;
    for (int i = 0; i < filters.size(); ++i) {
        const QRegularExpressionMatch m = patterns.match(filters.at(i));
        // A filter without parentheses is read as a bare list of patterns.
        const QStringList pats =
            (m.hasMatch() ? m.captured(1) : filters.at(i))
                .split(QRegularExpression(QStringLiteral("[ ;]+")), Qt::SkipEmptyParts);
        for (const QString& p : pats) {
            if (p == QLatin1String("*.*") || p == QLatin1String("*")) {
                // Only remembered, not returned, since a later filter may still name the suffix
                // exactly.
                if (all < 0)
                    all = i;
            } else if (!suffix.isEmpty() && p.startsWith(QLatin1String("*.")) &&
                       p.mid(2).compare(suffix, Qt::CaseInsensitive) == 0) {
                return i;
            }
        }
        // Catches a filter that has this label but no wildcard pattern.
        if (all < 0 && filters.at(i).startsWith(QLatin1String("All Files")))
            all = i;
    }
    return all >= 0 ? all : fallback;
}

std::optional<User::SaveAnswer> ScriptUser::saveFile(const SaveRequest& req) {
    Record r{QStringLiteral("file"),
             req.title,
             req.filters.join(QLatin1Char('\n')),
             QStringLiteral("savecancel"),
             QStringLiteral("none"),
             req.defaultName,
             kCancel,
             req.folder};
    std::optional<SaveAnswer> result;
    if (auto a = take()) {
        // A relative name lies in the folder the dialog shows.
        const QDir folder(req.folder.isEmpty() ? m_folder : req.folder);
        // A negative filter means the answer named none, so it is worked out from the file name.
        // An absolute path in the answer ignores the folder.
        if (a->kind == Answer::File && a->filter < 0) {
            result = SaveAnswer{QDir::cleanPath(folder.absoluteFilePath(a->value)),
                                filterFor(req.filters, a->value, req.filterIndex)};
            // The record keeps the answer as it was given, not the full path made from it.
            r.answer = a->spelled();
        } else if (a->kind == Answer::File && a->filter < req.filters.size()) {
            result = SaveAnswer{QDir::cleanPath(folder.absoluteFilePath(a->value)), a->filter};
            r.answer = a->spelled();
        } else if (a->kind == Answer::Ok) {
            // Plain OK accepts what the dialog proposes, both the name and the filter.
            result = SaveAnswer{folder.absoluteFilePath(req.defaultName), req.filterIndex};
            r.answer = a->spelled();
        }
    }
    m_records.push_back(r);
    return result;
}

// Returns without waiting for a choice; the callback runs later, from choosePopup.
void ScriptUser::popup(const QString& menuName, const QStringList& items,
                       std::function<void(int)> chosen) {
    // Must come before the new record is added, so that "none" goes to the old popup's record and
    // not to this one.
    closePopup();
    m_records.push_back({QStringLiteral("popup"), menuName, items.join(QLatin1Char('\n')),
                         QString(), QStringLiteral("none"), QString(), QStringLiteral("open")});
    // An index stays valid when the vector grows and moves its elements; a pointer would not.
    m_popupRecord = static_cast<int>(m_records.size()) - 1;
    m_popupItems = items;
    // A non-empty m_popup is the sign that a popup is open, so a missing callback is replaced by
    // one that does nothing.
    m_popup = chosen ? std::move(chosen) : [](int) {};
}

// Settles the open popup's record once; dropping the index keeps a later call from changing it.
void ScriptUser::setPopupAnswer(const QString& answer) {
    if (m_popupRecord >= 0)
        m_records.at(m_popupRecord).answer = answer;
    m_popupRecord = -1;
}

// Returns false when no popup is open or it lacks the item, and in the latter case leaves it open
// for another try. Of equal items the first is taken.
bool ScriptUser::choosePopup(const QString& item) {
    if (!m_popup)
        return false;
    const int i = static_cast<int>(m_popupItems.indexOf(item));
    if (i < 0)
        return false;
    // All popup state is cleared before the callback runs, because the callback may open a popup
    // of its own, which clearing afterwards would wipe out.
    auto chosen = std::move(m_popup);
    m_popup = nullptr;
    m_popupItems.clear();
    setPopupAnswer(item);
    chosen(i);
    return true;
}

void ScriptUser::closePopup() {
    if (!m_popup)
        return;
    m_popup = nullptr;
    m_popupItems.clear();
    setPopupAnswer(QStringLiteral("none"));
}

void ScriptUser::setClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

QString ScriptUser::clipboard() {
    return QGuiApplication::clipboard()->text();
}

// Does not return. The hook gets its chance to report first; then the streams are flushed by hand,
// as _Exit runs no destructors or exit handlers and need not write out buffered output.
void ScriptUser::fatal(const QString& text) {
    if (ending)
        ending(text);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace kesta::script
