#pragma once
// The editor: the note box moves up and down its system in diatonic steps,
// takes a value, and is fixed with the space bar, moving on position after
// position until the last, or until the user plays or quits.
#include "program/program_state.h"
#include "machine/display_services.h"

namespace cantorivelle {

enum class EditorOutcome { play, quit };

EditorOutcome runEditor(ProgramState& state, DisplayServices& io);

}  // namespace cantorivelle
