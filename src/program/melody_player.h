#pragma once
// Plays the melody on the speaker, row by row, up to the first row without a note.
#include "program/program_state.h"
#include "machine/display_services.h"

namespace cantorivelle {

void playMelody(const ProgramState& state, DisplayServices& io);

}  // namespace cantorivelle
