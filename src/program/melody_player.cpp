#include "program/melody_player.h"

#include <algorithm>
#include <cmath>

#include "program/score_rules.h"

namespace cantorivelle {
namespace {

// The pause after a tone: a single-precision counter from 1 upwards while
// it is at most n = 10000 x length / 3 (20000, 10000 and 6666 steps for
// lengths 6, 3 and 2). The steps are counted, not run: the counter is exact
// below 2^24, so it takes floor(n) steps, and their time passes as a wait.
std::uint64_t countPause(float length) {
  const float t = length / kLengthTicksPerDuration;  // the note value again
  const float n = 10000 * t;
  constexpr float kExactCounterLimit = 16777216.0f;
  if (!(n >= 1)) return 0;
  return static_cast<std::uint64_t>(std::floor(std::min(n, kExactCounterLimit)));
}

}  // namespace

void playMelody(const ProgramState& state, DisplayServices& io) {
  for (int row = ScoreTable::kFirstNoteRow; row <= ScoreTable::kLastNoteRow; ++row) {
    const int frequency = state.scoreTable.frequency(row);
    if (frequency == 0) return;
    const float length = state.scoreTable.length(row);
    io.playTone(frequency, length);
    io.countingPauseRan(countPause(length));
  }
}

}  // namespace cantorivelle
