/*
 * Converts between a score and its text form, one letter a note. encodeMelodyLink() reads the
 * fixed notes and writes a value letter where the duration changes. typeMelodyLink() goes the
 * other way: it lays the letters out as timed notes, end to end, and leaves it to typeMelody() to
 * turn them into keys or refuse them. Both start from a quarter, and must, for a link to read back
 * as it was written.
 */
#include "formats/melody_link.h"

#include <cstdint>

#include "formats/melody_notes.h"
#include "formats/midi_export.h"
#include "machine/cp437.h"
#include "program/pitch_table.h"
#include "program/score_rules.h"

namespace cantorivelle {
namespace {

constexpr char kFirstPitchLetter = 'A';
constexpr int kTicksPerEighth = kMidiTicksPerQuarterNote / 2;

// Keys longer than one character are passed over, as a link has room for just one letter.
const NoteValue* valueOfKey(char key) {
  for (const NoteValue& value : kNoteValues) {
    if (value.key.size() == 1 && value.key[0] == key) return &value;
  }
  return nullptr;
}

// At least `width` upper-case hexadecimal digits.
std::string hexDigits(std::uint32_t value, int width) {
  std::string digits;
  for (; value != 0 || width > 0; value >>= 4, --width) digits.insert(digits.begin(), "0123456789ABCDEF"[value & 0xF]);
  return digits;
}

// A character of the link as the user sees it: itself, quoted, when it
// shows; or else its code point, or the byte that is no UTF-8.
std::string describe(std::string_view character, char32_t code) {
  // U+FFFD counts as malformed unless the link really spells that character, EF BF BD; this tells
  // a typed U+FFFD from a decoder's replacement.
  const bool malformed = (code == 0xFFFD && character != "\xEF\xBF\xBD") || code > 0x10FFFF ||
                         (code >= 0xD800 && code <= 0xDFFF);
  if (malformed) return "the byte 0x" + hexDigits(static_cast<unsigned char>(character[0]), 2) + " (not UTF-8)";
  if (code == ' ') return "a space";
  // Appended rather than "'" + string: GCC 12 at -O3 warns falsely of an overlap in that (-Wrestrict).
  if ((code > 0x20 && code < 0x7F) || code >= 0xA0) return std::string("'").append(character).append("'");
  return "U+" + hexDigits(code, 4);
}

}  // namespace

std::string encodeMelodyLink(const ScoreTable& table) {
  std::string link(kMelodyLinkPrefix);
  const NoteValue* pending = &kQuarterNote;
  for (const MelodyNote& note : melodyNotes(table)) {
    const NoteValue& value = note.value();
    // Half, half, quarter writes "b" before the first note, nothing before the second and "n"
    // before the third.
    if (value.duration != pending->duration) {
      link += value.key;
      pending = &value;
    }
    // The pointer's distance from the table's start is the pitch's index: 0 gives 'A', 4 gives
    // 'E'.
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
  // Letters are counted from the first after the prefix, by character.
  const std::string_view letters = link.substr(kMelodyLinkPrefix.size());
  const auto* at = reinterpret_cast<const unsigned char*>(letters.data());
  const auto* const end = at + letters.size();
  for (int position = 1; at != end; ++position) {
    const auto* const start = at;
    const char32_t code = decodeUtf8(at, end);
    // The bound comes before the cast, which would otherwise cut U+0162 down to 0x62 and take it
    // for 'b'.
    if (const NoteValue* value = code < 0x80 ? valueOfKey(static_cast<char>(code)) : nullptr) {
      pending = value;
      continue;
    }
    // Signed, so that a character below 'A' gives a negative step rather than a huge one.
    const auto step = static_cast<std::int64_t>(code) - kFirstPitchLetter;
    if (step < 0 || step >= static_cast<std::int64_t>(kPitchTable.size())) {
      const std::string_view character(reinterpret_cast<const char*>(start), static_cast<std::size_t>(at - start));
      return MelodyRefusal{"letter " + std::to_string(position) + " after \"" + std::string(kMelodyLinkPrefix) + "\", " +
                           describe(character, code) + ", is no note: notes are 'A' to 'W', values 'b', 'n' and 'c'"};
    }
    const std::uint64_t length = static_cast<std::uint64_t>(pending->eighths) * kTicksPerEighth;
    melody.notes.push_back({tick, tick + length, midiNoteOf(kPitchTable[static_cast<std::size_t>(step)].referencePitch)});
    tick += length;
  }
  // No limit is passed, so a link with too many notes is refused, not cut short.
  return typeMelody(melody, std::nullopt);
}

}  // namespace cantorivelle
