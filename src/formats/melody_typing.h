#pragma once
// A melody read from a MIDI file, turned into the keys that type it in the
// editor: for each note, the steps from the note before ("2" down, "8" up),
// the value keys the value now pending needs, and the space bar. A melody
// the editor cannot write exactly is refused at its first note that does
// not fit: the melody is never silently changed.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "formats/midi_reader.h"

namespace cantorivelle {

struct TypedMelody {
  std::vector<std::string> keys;
  int noteCount = 0;
  // A rest before the first note, which the editor cannot write: the melody
  // starts at its first note, and the rest is dropped. None within the
  // tolerance of a twentieth of a quarter.
  std::uint64_t droppedRestTicks = 0;
  int ticksPerQuarterNote = 1;
};

// Why the file cannot be opened, in words that follow the file's name:
// "note 7 (at 4.5 quarter notes, C#5) does not fit: ...".
struct MelodyRefusal {
  std::string reason;
};

// Values are read from one onset to the next, and the last note's from its
// own length, each within a twentieth of a quarter; the file's tempo does not
// matter. With `noteLimit`, only the first notes are read.
std::variant<TypedMelody, MelodyRefusal> typeMelody(const MidiNotes& melody, std::optional<int> noteLimit);

// A length in quarter notes as people write it: "4", "1.5", "0.333".
std::string quarterNotesText(std::uint64_t ticks, int ticksPerQuarterNote);

// The dropped rest in quarter notes, to the nearest eighth when it is that
// within the tolerance (writers start notes a tick late): "8", "0.5".
std::string droppedRestText(const TypedMelody& melody);

// Both steps over the bytes of a file.
std::variant<TypedMelody, MelodyRefusal> typeMelodyFile(std::span<const std::uint8_t> bytes,
                                                        std::optional<int> noteLimit);

}  // namespace cantorivelle
