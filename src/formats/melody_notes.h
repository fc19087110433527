#pragma once
// The melody as the table holds it: the fixed notes in row order, up to the
// first row without a note, as playback reads them.
#include <vector>

#include "program/pitch_table.h"
#include "program/score_types.h"

namespace cantorivelle {

// Clock ticks a note value lasts on the speaker.
inline constexpr int kHalfNoteTicks = 6;
inline constexpr int kQuarterNoteTicks = 3;
inline constexpr int kEighthNoteTicks = 2;
inline constexpr int kPositionsPerSystem = 40;

struct MelodyNote {
  int row;  // 1 to 120: position (row - 1) % 40 of system (row - 1) / 40
  const PitchEntry* pitch;
  int lengthTicks;  // 6, 3 or 2

  // Eighth notes a value spans: 4, 2 or 1.
  int eighths() const { return lengthTicks == kHalfNoteTicks ? 4 : lengthTicks == kEighthNoteTicks ? 1 : 2; }
  int system() const { return (row - 1) / kPositionsPerSystem; }
};

const PitchEntry* pitchOfFrequency(int frequencyHz);
std::vector<MelodyNote> melodyNotes(const ScoreTable& table);

}  // namespace cantorivelle
