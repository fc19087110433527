#pragma once
#include "program/score_types.h"

namespace cantorivelle {

// Every cell 0, then the length of rows 1 to 120 set to kUnfixedLengthTicks.
void initScoreTable(ScoreTable& table);

// Stores the note whose box stands at (x, y) in the system of `stemTop`:
// the row from its position, the frequency from its height, the length from
// the duration. A position that is no note of the score writes nothing.
void recordNote(ScoreTable& table, const float& x, const float& y, const Duration& duration, const float& stemTop);

}  // namespace cantorivelle
