#pragma once
// Esc closes a secondary window of the program, as it closes a dialog.

class QShortcut;
class QWidget;

namespace kesta {

/// Esc anywhere in `window` (a window of its own, not a dialog, which closes on Esc already)
/// closes it, as its close button would: the one way the program's windows close from the
/// keyboard. A control that takes Esc for itself (an open drop-down list, a cell being
/// edited) keeps it.
QShortcut* closeOnEscape(QWidget* window);

} // namespace kesta
