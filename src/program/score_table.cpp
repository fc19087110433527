#include "program/score_table.h"

#include <bit>
#include <cmath>

#include "machine/rounding.h"
#include "program/pitch_table.h"
#include "program/score_rules.h"

namespace cantorivelle {
namespace {

// 2/7 and -60/7 in single precision (the second one place in the last digit
// beyond the nearest float, as the program has it): the row of a system
// starts kPositionsPerSystem after the one before, and stemTop grows by
// kSystemHeight a system.
constexpr float kRowPerStemTop = std::bit_cast<float>(0x3E924925u);
constexpr float kRowOffset = std::bit_cast<float>(0xC1092493u);
static_assert(kRowPerStemTop == static_cast<float>(double{kPositionsPerSystem} / kSystemHeight));

}  // namespace

void initScoreTable(ScoreTable& table) {
  table.cells = {};
  for (int row = ScoreTable::kFirstNoteRow; row <= ScoreTable::kLastNoteRow; ++row) {
    table.cells[row][ScoreTable::kLengthColumn] = kUnfixedLengthTicks;
  }
}

void recordNote(ScoreTable& table, const float& x, const float& y, const float& duration, const float& stemTop) {
  // Computed in the FPU's extended precision, then stored as single precision.
  const float row = static_cast<float>(static_cast<long double>(x) / kPositionWidth +
                                       (static_cast<long double>(stemTop) * kRowPerStemTop + kRowOffset));
  const long double offset =
      static_cast<long double>(y) - (static_cast<long double>(stemTop) - kOffsetOriginAboveStemTop);
  for (const PitchEntry& pitch : kPitchTable) {
    if (offset != pitch.offset) continue;
    const auto rowNumber = roundedInRange(row, ScoreTable::kFirstNoteRow, ScoreTable::kLastNoteRow);
    // Exact in double, as in the FPU: a float times 3 needs two bits more than a float holds.
    const auto length = roundedInRange(static_cast<double>(duration) * kLengthTicksPerDuration, -32768, 32767);
    if (!rowNumber || !length) continue;
    table.cells[*rowNumber][ScoreTable::kFrequencyColumn] = pitch.frequencyHz;
    table.cells[*rowNumber][ScoreTable::kLengthColumn] = static_cast<std::int16_t>(*length);
  }
}

}  // namespace cantorivelle
