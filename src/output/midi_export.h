#pragma once
// The melody as a Standard MIDI File (format 0, one track), to open in a
// score editor, a sequencer or a synthesizer.
#include <cstdint>
#include <optional>
#include <vector>

#include "program/score_types.h"

namespace cantorivelle {

inline constexpr int kMidiTicksPerQuarterNote = 480;
// A quarter note lasts 33 x 3 fast-timer periods: 99 x 2048 / 1193180 s.
inline constexpr std::uint32_t kMidiMicrosecondsPerQuarterNote = 169926;
inline constexpr int kMidiSquareLeadProgram = 81;  // General MIDI's "Lead 1 (square)", counted from 1

// The MIDI note of a reference pitch name such as "G5" (C4 = 60).
int midiNoteOf(const char* referencePitch);

// The fixed notes of the table in row order; nothing when no note was fixed.
std::optional<std::vector<std::uint8_t>> encodeMidi(const ScoreTable& table);

}  // namespace cantorivelle
