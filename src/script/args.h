#pragma once
// What every command and dump of kesta-script checks in its words, and the error they raise.

#include "core/chart.h"

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace kesta::script {

/// A line that cannot be parsed, or a command whose target does not exist (exit status 2).
class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

[[noreturn]] inline void fail(const QString& text) {
    throw ScriptError(text);
}

inline int number(const QString& word, const QString& what) {
    bool ok = false;
    const int n = word.toInt(&ok);
    if (!ok)
        fail(QStringLiteral("%1 must be a whole number, not \"%2\"").arg(what, word));
    return n;
}

/// Fails with `usage` unless there are `from` to `to` words.
inline void arity(const QStringList& w, int from, int to, const char* usage) {
    if (w.size() < from || w.size() > to)
        fail(QStringLiteral("usage: %1").arg(QLatin1String(usage)));
}

inline ChartId chartId(const QString& name) {
    const char* const names[3] = {"Graph1", "Graph2", "timegraph"};
    for (int i = 0; i < 3; ++i)
        if (name == QLatin1String(names[i]))
            return static_cast<ChartId>(i);
    fail(QStringLiteral("no chart named %1 (Graph1, Graph2, timegraph)").arg(name));
}

} // namespace kesta::script
