/*
 * Lets tests run program code with nobody at the screen. Program puts a copy of a database in a
 * temporary folder, then builds a context from its state, a scripted user and that folder.
 * Questions reach the scripted user, which takes replies from the front of a queue and records the
 * prompts in the order asked. A test therefore queues its answers first and reads the prompts
 * afterwards; an empty queue answers "cancel".
 */
#include "support/fixture.h"

#include "core/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace kesta::test {

// Three values give "values (?,?,?)". The table name is spliced into the text because an SQL
// parameter can stand only for a value.
void insertRow(const Database& db, const QString& table, const QVariantList& values) {
    QStringList marks;
    for (int i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    db.exec(QStringLiteral("insert into ") + table + QStringLiteral(" values (") +
                marks.join(QLatin1Char(',')) + QLatin1Char(')'),
            values);
}

QStringList screenTexts(const MainState& st) {
    QStringList out;
    for (int b = 0; b < kPanelBoxes; ++b)
        out << st.panel(static_cast<PanelBox>(b));
    for (int g = 0; g < 3; ++g)
        for (int r = 0; r < st.grid(g).rows(); ++r)
            for (int c = 0; c < st.grid(g).cols(); ++c)
                out << st.grid(g).cell(r, c);
    out << QString::number(st.trashVisible()) << QString::number(st.storeEnabled());
    return out;
}

void ensureCoreApplication() {
    if (QCoreApplication::instance())
        return;
    // Static because QCoreApplication keeps references to argc and argv, which must stay valid as
    // long as it lives.
    static int argc = 1;
    static char name[] = "kesta-test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

QString buildDir() {
    return QStringLiteral(KESTA_BUILD_DIR);
}
QString sourceDir() {
    return QStringLiteral(KESTA_SOURCE_DIR);
}
QString bundledDatabase() {
    return buildDir() + QStringLiteral("/kesta.mdb");
}

ProgramFolder::ProgramFolder(const QString& database) {
    if (!database.isEmpty() && !QFile::copy(database, m_dir.filePath(QStringLiteral("kesta.mdb"))))
        throw std::runtime_error("cannot copy the database " + database.toStdString());
    // QFile::copy carries the source's permissions over, so the copy of a read-only database would
    // refuse writes without this.
    QFile::setPermissions(m_dir.filePath(QStringLiteral("kesta.mdb")),
                          QFile::ReadOwner | QFile::WriteOwner);
}

QString QueuedUser::take() {
    if (m_answers.empty())
        return QStringLiteral("cancel");
    QString a = m_answers.front();
    m_answers.pop_front();
    return a;
}

// Only a YesNoCancel question uses up a queued reply; a plain message is recorded as "ok". A reply
// other than "yes" or "no" counts as Cancel, yet is recorded as queued.
User::Reply QueuedUser::message(const QString& title, const QString& text, Buttons buttons,
                                Icon icon, Reply) {
    Prompt p{buttons == Buttons::Ok ? QStringLiteral("message") : QStringLiteral("question"), title,
             text, QStringLiteral("ok"), icon};
    Reply r = Reply::Ok;
    if (buttons == Buttons::YesNoCancel) {
        p.answer = take();
        r = p.answer == QLatin1String("yes")  ? Reply::Yes
            : p.answer == QLatin1String("no") ? Reply::No
                                              : Reply::Cancel;
    }
    prompts.push_back(p);
    return r;
}

QString QueuedUser::input(const QString& title, const QString& prompt, const QString&) {
    const QString a = take();
    prompts.push_back({QStringLiteral("input"), title, prompt, a});
    return a == QLatin1String("cancel") ? QString() : a;
}

std::optional<User::SaveAnswer> QueuedUser::saveFile(const SaveRequest& r) {
    const QString a = take();
    prompts.push_back({QStringLiteral("file"), r.title, r.defaultName, a, Icon::None, r.folder});
    if (a == QLatin1String("cancel"))
        return std::nullopt;
    // "filter 2 my file.txt" gives filter 2 and the name "my file.txt": section 2 runs to the end,
    // so spaces survive.
    if (a.startsWith(QLatin1String("filter "))) {
        const int n = a.section(u' ', 1, 1).toInt();
        return SaveAnswer{a.section(u' ', 2), n};
    }
    // The filter whose pattern matches the chosen name's extension, else the last catch-all.
    const QString suffix = QFileInfo(a).suffix().toLower();
    int chosen = r.filterIndex;
    for (int i = 0; i < r.filters.size(); ++i) {
        if (r.filters.at(i).contains(QStringLiteral("(*.*)")))
            chosen = i;
    }
    // Runs after the catch-all loop so that an extension match wins: "Data.CSV" picks the filter
    // containing "(*.csv)".
    for (int i = 0; i < r.filters.size(); ++i)
        if (!suffix.isEmpty() && r.filters.at(i).contains(QStringLiteral("(*.") + suffix + u')'))
            chosen = i;
    return SaveAnswer{a, chosen};
}

// Takes no queued reply: the test makes the choice later by calling lastPopup with an index.
void QueuedUser::popup(const QString& menuName, const QStringList& items,
                       std::function<void(int)> chosen) {
    prompts.push_back({QStringLiteral("popup"), menuName, items.join(QLatin1Char('\n')), {}});
    lastPopup = std::move(chosen);
    lastPopupItems = items;
}

void QueuedUser::fatal(const QString& text) {
    throw std::logic_error("fatal: " + text.toStdString());
}

Program::Program(const QString& database) : folder(database), ctx{st, user, folder.path()} {}

} // namespace kesta::test
