#include "app/run_sequence.h"

#include "app/text_screens.h"

namespace cantorivelle {

void runProgram(ProgramState& state, DisplayServices& io) {
  showTitleScreen(io);
  showInstructionScreen(io);

  io.enterGraphicsMode();
  io.clearScreen();

  state.noteFixed = false;
  state.duration = 1;

  io.endProgram();
}

}  // namespace cantorivelle
