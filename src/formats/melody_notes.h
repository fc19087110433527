#pragma once
// The melody as the table holds it: the fixed notes in row order, up to the
// first row without a note, as playback reads them.
#include <vector>

#include "program/pitch_table.h"
#include "program/score_rules.h"
#include "program/score_types.h"

namespace cantorivelle {

struct MelodyNote {
  int row;  // 1 to 120: position (row - 1) % 40 of system (row - 1) / 40
  const PitchEntry* pitch;
  int lengthTicks;

  const NoteValue& value() const { return noteValueOfLength(lengthTicks); }
  int eighths() const { return value().eighths; }
  int system() const { return (row - ScoreTable::kFirstNoteRow) / kPositionsPerSystem; }
};

const PitchEntry* pitchOfFrequency(int frequencyHz);
std::vector<MelodyNote> melodyNotes(const ScoreTable& table);

}  // namespace cantorivelle
