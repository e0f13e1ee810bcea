#pragma once
// The dumps of kesta-script: what the window and the program hold now, as one JSON object.

#include "script/json.h"

#include <QStringList>
#include <functional>

namespace kesta {
class MainWindow;
struct Context;
} // namespace kesta

namespace kesta::script {

class ScriptUser;

/// What a dump reads: the window, the program's state, the prompts recorded so far, and a way
/// to wait for the background work in flight.
struct DumpSource {
    MainWindow& window;
    Context& ctx;
    ScriptUser& user;
    std::function<void()> waitReady;
};

/// The object `dump WHAT ...` prints for the words `w` (w[0] "dump", w[1] WHAT). Throws
/// ScriptError for a dump that can never exist, or for words that do not fit it.
Json dump(const DumpSource& src, const QStringList& w);

} // namespace kesta::script
