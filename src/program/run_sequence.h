#pragma once
#include "program/program_state.h"
#include "machine/display_services.h"

namespace cantorivelle {

// The whole run, phase after phase; it ends through endProgram.
void runProgram(ProgramState& state, DisplayServices& io);

// Runs the whole program until it ends, an error reported as the PC
// reported it; returns the exit status.
int runToEnd(ProgramState& state, DisplayServices& io);

}  // namespace cantorivelle
