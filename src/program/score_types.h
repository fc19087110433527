#pragma once
// The melody and the note being edited.
#include <array>
#include <cstdint>

#include "program/score_rules.h"

namespace cantorivelle {

// Rows 0 to 120 by columns 0 to 2: column 1 the frequency in hertz (0: no
// note), column 2 the length in clock ticks. Row 0 and column 0 stay unused.
struct ScoreTable {
  static constexpr int kRows = 121;
  static constexpr int kFirstNoteRow = 1;
  static constexpr int kLastNoteRow = kScorePositions;
  static constexpr int kFrequencyColumn = 1;
  static constexpr int kLengthColumn = 2;

  std::array<std::array<std::int16_t, 3>, kRows> cells{};

  std::int16_t frequency(int row) const { return cells[row][kFrequencyColumn]; }
  std::int16_t length(int row) const { return cells[row][kLengthColumn]; }
  bool operator==(const ScoreTable&) const = default;
};

// The note box being edited, in screen pixels (y grows downwards): its left
// and top edges, the beam line above its system where stems end, and the
// band of tops the box may take in that system.
struct NoteCursor {
  float x = kFirstPositionX;
  float y = kFirstStemTop + kBandTopBelowStemTop;
  float stemTop = kFirstStemTop;
  float yMin = kFirstStemTop + kBandTopBelowStemTop;
  float yMax = kFirstStemTop + kBandBottomBelowStemTop;
};

}  // namespace cantorivelle
