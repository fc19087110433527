#pragma once
// The one program-wide state record, created at start and kept to the end.
#include "program/score_types.h"

namespace cantorivelle {

struct ProgramState {
  ScoreTable scoreTable;
  NoteCursor cursor;
  float duration = 1;      // the current note value: 2, 1 or 0.5
  bool noteFixed = false;  // set by the space bar, ending the editor's key loop
};

}  // namespace cantorivelle
