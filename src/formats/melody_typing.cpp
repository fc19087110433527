/*
 * Works out the editor keys that would write a given melody, or says which note cannot be written
 * and why. typeMelody() goes through the notes once while tracking what the editor would hold: the
 * note box's height and the pending value. Each note is checked against its pitch, its neighbour
 * and its place in the system before its keys are added. Lengths and gaps may be off by a
 * twentieth of a quarter. typeMelodyFile() reads MIDI bytes first and then takes the same path.
 */
#include "formats/melody_typing.h"

#include <cstdio>
#include <cstdlib>

#include "formats/melody_notes.h"
#include "formats/midi_export.h"
#include "program/pitch_table.h"
#include "program/score_rules.h"

namespace cantorivelle {
namespace {

// Where the note box starts: the top of its band, G5.
constexpr int kFirstOffset = static_cast<int>(kBandTopBelowStemTop + kOffsetOriginAboveStemTop);
constexpr int kStepOffset = static_cast<int>(kStepPixels);

std::string pitchName(int key) {
  static const char* const kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  // Key 73 is 73 % 12 = 1 and 73 / 12 - 1 = 5, so "C#5".
  return kNames[key % 12] + std::to_string(key / 12 - 1);
}

const PitchEntry* tableEntryOf(int key) {
  for (const PitchEntry& entry : kPitchTable) {
    if (midiNoteOf(entry.referencePitch) == key) return &entry;
  }
  return nullptr;
}

// The value a length stands for, in ticks a quarter; none when it is no
// half, quarter or eighth within the tolerance. Lengths are compared doubled
// so that an eighth of an odd number of ticks stays exact: doubled, a value
// of e eighths lasts e quarters' ticks.
const NoteValue* valueOf(std::uint64_t lengthTicks, int ticksPerQuarter) {
  const std::uint64_t doubled = 2 * lengthTicks;
  const std::uint64_t quarter = static_cast<std::uint64_t>(ticksPerQuarter);
  // A twentieth of a quarter, doubled like the lengths. At 480 ticks a quarter it is 48, so a
  // quarter note may last 456 to 504 ticks.
  const std::uint64_t tolerance = 2 * quarter / 20;
  for (const NoteValue& value : kNoteValues) {
    const std::uint64_t target = static_cast<std::uint64_t>(value.eighths) * quarter;
    // The tolerance is added on either side, not subtracted, because these are unsigned and could
    // wrap below zero.
    if (doubled + tolerance >= target && doubled <= target + tolerance) return &value;
  }
  return nullptr;
}

}  // namespace

std::string quarterNotesText(std::uint64_t ticks, int ticksPerQuarterNote) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(ticks) / ticksPerQuarterNote);
  std::string result = text;
  // "4.500" becomes "4.5"; "2.000" becomes "2.", which then loses its point.
  result.erase(result.find_last_not_of('0') + 1);
  if (result.back() == '.') result.pop_back();
  return result;
}

std::string droppedRestText(const TypedMelody& melody) {
  // Compared doubled, as valueOf does, so that eighths of an odd number of ticks stay exact.
  const std::uint64_t quarter = static_cast<std::uint64_t>(melody.ticksPerQuarterNote);
  const std::uint64_t doubled = 2 * melody.droppedRestTicks;
  // Rounds to the nearest eighth. At 480 ticks a quarter, a rest of 730 gives (1460 + 240) / 480 =
  // 3 eighths, 1440 doubled; that is 20 apart, within 48, so the text is "1.5".
  const std::uint64_t eighths = (doubled + quarter / 2) / quarter;
  const std::uint64_t nearest = eighths * quarter;
  const std::uint64_t apart = doubled > nearest ? doubled - nearest : nearest - doubled;
  if (apart > 2 * quarter / 20) return quarterNotesText(melody.droppedRestTicks, melody.ticksPerQuarterNote);
  return std::to_string(eighths / 2) + (eighths % 2 ? ".5" : "");
}

std::variant<TypedMelody, MelodyRefusal> typeMelody(const MidiNotes& melody, std::optional<int> noteLimit) {
  const std::vector<MidiNote>& notes = melody.notes;
  if (notes.empty()) return MelodyRefusal{"it holds no note"};
  // The limit cuts the melody: the last note inside it is treated as the end, and what follows it
  // is not looked at.
  const std::size_t count = noteLimit ? std::min<std::size_t>(notes.size(), static_cast<std::size_t>(*noteLimit))
                                      : notes.size();
  const int ticksPerQuarter = melody.ticksPerQuarterNote;
  const std::uint64_t tolerance = static_cast<std::uint64_t>(ticksPerQuarter) / 20;

  // "note 7 (at 4.5 quarter notes, C#5)"
  auto describe = [&](int number, const MidiNote& note) {
    return "note " + std::to_string(number) + " (at " + quarterNotesText(note.startTick, ticksPerQuarter) +
           " quarter notes, " + pitchName(note.key) + ")";
  };
  TypedMelody typed;
  typed.ticksPerQuarterNote = ticksPerQuarter;
  // A first note within the tolerance of tick 0 counts as starting there; a later start is
  // recorded as a dropped rest, not refused.
  if (notes.front().startTick > tolerance) typed.droppedRestTicks = notes.front().startTick;
  int offset = kFirstOffset;
  NoteValue pending = kQuarterNote;  // the value the editor holds: it starts on a quarter
  for (std::size_t i = 0; i < count; ++i) {
    const MidiNote& note = notes[i];
    const int number = static_cast<int>(i) + 1;
    auto refuse = [&](const std::string& why) {
      return MelodyRefusal{describe(number, note) + " does not fit: " + why};
    };
    if (number > kScorePositions) return refuse("the score holds 120 notes");
    const PitchEntry* entry = tableEntryOf(note.key);
    if (entry == nullptr) return refuse("its pitch is none of the staff's, the white keys from F2 to G5");
    // Tested before endTick enters the sums and differences below, where this marker is no real
    // time.
    if (note.endTick == MidiNote::kNeverEnds) return refuse("it never ends");
    const bool last = i + 1 == count;
    if (!last) {
      const MidiNote& next = notes[i + 1];
      if (note.endTick > next.startTick + tolerance) {
        return MelodyRefusal{describe(number + 1, next) + " does not fit: it starts while note " +
                             std::to_string(number) + " sounds, and the editor writes one note at a time"};
      }
      if (note.endTick + tolerance < next.startTick) return refuse("a rest follows it, and the editor writes none");
    }
    // Measured from start to start, so a small gap or overlap does not change the value: at 480
    // ticks a quarter, a note from 0 to 470 before one at 480 lasts 480. The last note has only
    // its own end.
    const std::uint64_t length = last ? note.endTick - note.startTick : notes[i + 1].startTick - note.startTick;
    const NoteValue* value = valueOf(length, ticksPerQuarter);
    if (!value) {
      return refuse("it lasts " + quarterNotesText(length, ticksPerQuarter) + " quarter notes, which is no half, quarter or eighth");
    }
    const bool startsSystem = i % kPositionsPerSystem == 0;
    // A new system starts an eighth as a quarter, as the editor does.
    if (startsSystem && pending.duration == kEighthNote.duration) pending = kQuarterNote;
    if (value->duration == kEighthNote.duration && startsSystem) {
      return refuse("an eighth cannot be typed at the first position of a system, where nothing comes before "
                    "it to beam it to");
    }

    // Counted from where the previous note left the box; positive is down. From G5, the melody C5,
    // A4, F4 takes 4, 2 and 2 steps down.
    const int steps = (entry->offset - offset) / kStepOffset;
    for (int s = 0; s < std::abs(steps); ++s) typed.keys.emplace_back(steps > 0 ? kKeyDown : kKeyUp);
    offset = entry->offset;
    // Compared after the reset above, so that `pending` matches what the editor holds; otherwise a
    // value key would be missing or superfluous.
    if (value->duration != pending.duration) {
      // The eighth's key makes one only from a quarter.
      if (value->duration == kEighthNote.duration && pending.duration == kHalfNote.duration) {
        typed.keys.emplace_back(kQuarterNote.key);
      }
      typed.keys.emplace_back(value->key);
      pending = *value;
    }
    // Fixing comes last, once height and value are both set.
    typed.keys.emplace_back(kKeyFix);
    ++typed.noteCount;
  }
  return typed;
}

std::variant<TypedMelody, MelodyRefusal> typeMelodyFile(std::span<const std::uint8_t> bytes,
                                                        std::optional<int> noteLimit) {
  auto read = readMidiNotes(bytes);
  if (const auto* error = std::get_if<MidiFileError>(&read)) return MelodyRefusal{error->reason};
  return typeMelody(std::get<MidiNotes>(read), noteLimit);
}

}  // namespace cantorivelle
