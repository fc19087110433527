#pragma once
// The one program-wide state record, created at start and kept to the end.
#include "program/score_types.h"

namespace cantorivelle {

struct ProgramState {
  ScoreTable scoreTable;
  NoteCursor cursor;
  Duration duration = kStartDuration;  // the current note value
  bool noteFixed = false;              // set by the space bar, ending the editor's key loop
};

}  // namespace cantorivelle
