#include "formats/melody_link.h"

#include "formats/melody_notes.h"
#include "formats/midi_export.h"
#include "program/pitch_table.h"
#include "program/score_rules.h"

namespace cantorivelle {
namespace {

constexpr char kFirstPitchLetter = 'A';
constexpr int kTicksPerEighth = kMidiTicksPerQuarterNote / 2;

const NoteValue* valueOfKey(char key) {
  for (const NoteValue& value : kNoteValues) {
    if (value.key.size() == 1 && value.key[0] == key) return &value;
  }
  return nullptr;
}

std::string describe(char letter) {
  if (letter >= 0x21 && letter <= 0x7E) return std::string("'") + letter + "'";
  return "byte " + std::to_string(static_cast<unsigned char>(letter));
}

}  // namespace

std::string encodeMelodyLink(const ScoreTable& table) {
  std::string link(kMelodyLinkPrefix);
  const NoteValue* pending = &kQuarterNote;
  for (const MelodyNote& note : melodyNotes(table)) {
    const NoteValue& value = note.value();
    if (value.duration != pending->duration) {
      link += value.key;
      pending = &value;
    }
    link += static_cast<char>(kFirstPitchLetter + (note.pitch - kPitchTable.data()));
  }
  return link;
}

std::variant<TypedMelody, MelodyRefusal> typeMelodyLink(std::string_view link) {
  if (!link.starts_with(kMelodyLinkPrefix)) {
    return MelodyRefusal{"it does not begin with \"" + std::string(kMelodyLinkPrefix) + "\""};
  }
  MidiNotes melody{kMidiTicksPerQuarterNote, {}};
  const NoteValue* pending = &kQuarterNote;
  std::uint64_t tick = 0;
  for (std::size_t at = kMelodyLinkPrefix.size(); at < link.size(); ++at) {
    const char letter = link[at];
    if (const NoteValue* value = valueOfKey(letter)) {
      pending = value;
      continue;
    }
    const int step = letter - kFirstPitchLetter;
    if (step < 0 || step >= static_cast<int>(kPitchTable.size())) {
      return MelodyRefusal{describe(letter) + " at " + std::to_string(at + 1) +
                           " is no note: notes are 'A' to 'W', values 'b', 'n' and 'c'"};
    }
    const std::uint64_t length = static_cast<std::uint64_t>(pending->eighths) * kTicksPerEighth;
    melody.notes.push_back({tick, tick + length, midiNoteOf(kPitchTable[static_cast<std::size_t>(step)].referencePitch)});
    tick += length;
  }
  return typeMelody(melody, std::nullopt);
}

}  // namespace cantorivelle
