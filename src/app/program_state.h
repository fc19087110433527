#pragma once
// The one program-wide state record, created at start and kept to the end.

namespace cantorivelle {

struct ProgramState {
  float duration = 1;      // the current note value: 2, 1 or 0.5
  bool noteFixed = false;  // set by the space bar, ending the editor's key loop
};

}  // namespace cantorivelle
