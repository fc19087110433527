#include "program/score_table.h"

#include <bit>
#include <cmath>

#include "machine/rounding.h"
#include "program/pitch_table.h"

namespace cantorivelle {
namespace {

constexpr std::int16_t kUnfixedLength = 6;
// 2/7 and -60/7 in single precision: the row of a system starts 40 after
// the one before, and stemTop grows by 140 a system.
const float kRowPerStemTop = std::bit_cast<float>(0x3E924925u);
const float kRowOffset = std::bit_cast<float>(0xC1092493u);

}  // namespace

void initScoreTable(ScoreTable& table) {
  table.cells = {};
  for (int row = ScoreTable::kFirstNoteRow; row <= ScoreTable::kLastNoteRow; ++row) {
    table.cells[row][ScoreTable::kLengthColumn] = kUnfixedLength;
  }
}

void recordNote(ScoreTable& table, const float& x, const float& y, const float& duration, const float& stemTop) {
  // Computed in the FPU's extended precision, then stored as single precision.
  const float row = static_cast<float>(static_cast<long double>(x) / 15 +
                                       (static_cast<long double>(stemTop) * kRowPerStemTop + kRowOffset));
  const long double offset = static_cast<long double>(y) - (static_cast<long double>(stemTop) + -30.0L);
  for (const PitchEntry& pitch : kPitchTable) {
    if (offset != pitch.offset) continue;
    const auto rowNumber = roundedInRange(row, ScoreTable::kFirstNoteRow, ScoreTable::kLastNoteRow);
    const auto length = roundedInRange(static_cast<long double>(duration) * 3, -32768, 32767);
    if (!rowNumber || !length) continue;
    table.cells[*rowNumber][ScoreTable::kFrequencyColumn] = pitch.frequencyHz;
    table.cells[*rowNumber][ScoreTable::kLengthColumn] = static_cast<std::int16_t>(*length);
  }
}

}  // namespace cantorivelle
