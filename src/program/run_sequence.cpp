/*
 * Takes one run through its phases in a fixed order: text screens, graphics screen, a freshly
 * filled score table, the editor, then playback only when the editor ends with play.
 */
#include "program/run_sequence.h"

#include "program/error_report.h"
#include "program/text_screens.h"
#include "program/melody_player.h"
#include "program/note_editor.h"
#include "program/score_table.h"
#include "program/staff_drawing.h"

namespace cantorivelle {

void runProgram(ProgramState& state, DisplayServices& io) {
  showTitleScreen(io);
  showInstructionScreen(io);

  io.enterGraphicsMode();
  io.clearScreen();

  state.noteFixed = false;
  state.duration = kStartDuration;
  initScoreTable(state.scoreTable);
  drawStaves(io);

  if (runEditor(state, io) == EditorOutcome::play) playMelody(state, io);

  io.finishProgram();
}

int runToEnd(ProgramState& state, DisplayServices& io) {
  // With no exit status to pass on, the run counts as 0.
  return exitStatusOf([&] { reportingErrors(io, [&] { runProgram(state, io); }); }).value_or(0);
}

}  // namespace cantorivelle
