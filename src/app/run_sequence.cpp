/*
 * Runs the program from title to end: two text screens, then graphics mode with a fresh score and
 * staves, the editor, and playback only if the editor's outcome is play.
 */
#include "app/run_sequence.h"

#include "app/text_screens.h"
#include "playback/melody_player.h"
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

  if (runEditor(state, io) == EditorOutcome::play) playMelody(state, io);

  io.endProgram();
}

}  // namespace cantorivelle
