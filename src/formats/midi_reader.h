#pragma once
// A small reader of Standard MIDI Files: the notes of a format 0 or 1 file
// timed in ticks a quarter note, all tracks and channels merged. It reads
// untrusted bytes: every length is checked against what is left.
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace cantorivelle {

struct MidiNote {
  std::uint64_t startTick;
  std::uint64_t endTick;  // kNeverEnds when the file stops it nowhere
  int key;                // MIDI note number, middle C = 60
  static constexpr std::uint64_t kNeverEnds = UINT64_MAX;
};

struct MidiNotes {
  int ticksPerQuarterNote;
  std::vector<MidiNote> notes;  // by start, then by key
};

// Why the bytes are no file this reader takes: "it is truncated" and so on.
struct MidiFileError {
  std::string reason;
};

std::variant<MidiNotes, MidiFileError> readMidiNotes(std::span<const std::uint8_t> bytes);

}  // namespace cantorivelle
