#include "app/run_sequence.h"

#include "app/text_screens.h"
#include "score/note_editor.h"
#include "score/score_table.h"
#include "score/staff_drawing.h"

namespace cantorivelle {

void runProgram(ProgramState& state, DisplayServices& io) {
  showTitleScreen(io);
  showInstructionScreen(io);

  io.enterGraphicsMode();
  io.clearScreen();

  state.noteFixed = false;
  state.duration = 1;
  initScoreTable(state.scoreTable);
  drawStaves(io);

  const EditorOutcome outcome = runEditor(state, io);
  (void)outcome;  // playback comes with the melody player

  io.endProgram();
}

}  // namespace cantorivelle
