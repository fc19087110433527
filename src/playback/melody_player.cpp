#include "playback/melody_player.h"

namespace cantorivelle {
namespace {

// The pause after a tone: a counter from 1 while it is at most 10000 x
// length / 3, all in single precision (20000, 10000 and 6666 steps for
// lengths 6, 3 and 2). It runs while the tone sounds.
std::uint64_t countPause(float length) {
  const float t = length / 3;
  const float n = 10000 * t;
  std::uint64_t steps = 0;
  for (float counter = 1; counter <= n; counter += 1) ++steps;
  return steps;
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
