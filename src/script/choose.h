#pragma once
// Choosing an entry of a drop-down list as a person does, for every list the commands name.

class QComboBox;

namespace kesta::script {

/// Opens the drop-down, moves to entry `n` and presses Enter: the list's activated path. A
/// greyed entry refuses the choice as it refuses a person: the script fails (ScriptError), as
/// for an entry that is not there, and the list keeps its choice.
void chooseEntry(QComboBox* combo, int n);

} // namespace kesta::script
