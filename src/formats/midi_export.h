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
// The speaker gives an eighth 2 ticks, two thirds of a quarter's 3. The file
// writes it as the eighth it stands for, so runs of eighths play at 4/3 of
// the quarter's time a beat: each note then starts when the speaker plays it.
inline constexpr std::uint32_t kMidiMicrosecondsPerQuarterInEighths = 226568;
inline constexpr int kMidiSquareLeadProgram = 81;  // General MIDI's "Lead 1 (square)", counted from 1

// The MIDI note of a reference pitch name such as "G5" (C4 = 60).
int midiNoteOf(const char* referencePitch);

// The fixed notes of the table in row order, in 4/4; nothing when no note was fixed.
std::optional<std::vector<std::uint8_t>> encodeMidi(const ScoreTable& table);

}  // namespace cantorivelle
