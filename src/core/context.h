#pragma once
// What every routine works on: the main window's state, the user, and the program's folder.

#include "core/state.h"
#include "core/user.h"

#include <QString>
#include <stdexcept>
#include <string>

namespace kesta {

inline const QString kAppTitle = QStringLiteral("Electronic KESTA");
inline const QString kDatabaseName = QStringLiteral("kesta.mdb");

class SurveyAnswers; // core/answers.h
class SurveyFile;    // core/surveyfile.h
class WaitGate;      // core/answers.h

struct Context {
    MainState& st;
    User& user;
    QString folder; // the program's folder: its database, help pages and current folder
    /// Where the database lives when not in the program's folder (see app/datafolder.h).
    QString dataFolder = {};
    /// The services the main window puts in place; without them (as in most tests) the
    /// statements run on the calling thread through the engine, and no file is watched.
    SurveyFile* file = nullptr;             // the owner of the open survey file
    const SurveyAnswers* answers = nullptr; // the column store's answers to the statements
    WaitGate* gate = nullptr;               // how a routine waits for work off the thread
    QString databasePath() const;
    QString path(const QString& name) const;
};

/// The one error type of the program's routines; the text is what a message box shows.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

inline QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// The three error behaviours of routines.

/// Silent: a failing step is skipped without a word.
template <class F> void silent(F&& step) noexcept {
    try {
        step();
    } catch (const std::exception&) {
    }
}

/// Reported: a failing step shows its description under the routine's title; the routine
/// then goes on with its next step.
template <class F> void reported(Context& ctx, const QString& title, F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        ctx.user.message(title, errorText(e));
    }
}

/// None: an error in a routine without a trap of its own ends the program after a message.
/// Event handlers of the window run routines through this.
template <class F> void unguarded(Context& ctx, F&& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ctx.user.fatal(errorText(e));
    }
}

/// Sets the mouse pointer to the hourglass for the lifetime of the guard.
class Hourglass {
public:
    explicit Hourglass(MainState& st) : m_st(st) { st.setHourglass(true); }
    ~Hourglass() { m_st.setHourglass(false); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

private:
    MainState& m_st;
};

} // namespace kesta
