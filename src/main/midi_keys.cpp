/*
 * Turns notes from a MIDI stream into typed keys for the editor. read() decodes bytes and
 * pressed() queues notes while the editor is shown; keyAsked() then takes them in order, typing
 * keys ahead for a playable note and refusing the others. runStarting() must have supplied io_, or
 * presses are dropped.
 */
#include "main/midi_keys.h"

#include "formats/midi_export.h"
#include "program/pitch_table.h"
#include "program/score_rules.h"

namespace cantorivelle {
namespace {

const PitchEntry* pitchOfMidiNote(int note) {
  for (const PitchEntry& entry : kPitchTable) {
    if (midiNoteOf(entry.referencePitch) == note) return &entry;
  }
  return nullptr;
}

bool isBlackKey(int note) {
  const int step = note % 12;
  return step == 1 || step == 3 || step == 6 || step == 8 || step == 10;
}

// "C#4", as the messages on standard error name notes.
std::string noteName(int note) { return midiNoteLetters(note) + std::to_string(note / 12 - 1); }

// "do dièse 3", as the transcript names notes (middle C is do 3).
std::string frenchNoteName(int note) {
  const bool black = isBlackKey(note);
  // A black key is named after the white key just below it: 61 gives 60, and 60 / 12 - 2 is octave
  // 3.
  const int white = black ? note - 1 : note;
  std::string letter(midiNoteLetters(white));
  std::string name;
  for (const auto& [step, french] : kFrenchStepNames) {
    if (step == letter[0]) name = french;
  }
  return name + (black ? " dièse " : " ") + std::to_string(white / 12 - 2);
}

}  // namespace

std::optional<std::vector<std::string>> keysForMidiNote(const ProgramState& state, int note) {
  const PitchEntry* pitch = pitchOfMidiNote(note);
  if (pitch == nullptr) return std::nullopt;
  const NoteCursor& cursor = state.cursor;
  const int offset = static_cast<int>(cursor.y - (cursor.stemTop - kOffsetOriginAboveStemTop));
  // Offsets grow downwards, so a cursor three steps below the pitch gives 3, hence three kKeyUp
  // and then kKeyFix. At the pitch already, only kKeyFix is typed.
  const int steps = (offset - pitch->offset) / static_cast<int>(kStepPixels);  // up when positive
  std::vector<std::string> keys(static_cast<std::size_t>(steps < 0 ? -steps : steps),
                                std::string(steps > 0 ? kKeyUp : kKeyDown));
  keys.emplace_back(kKeyFix);
  return keys;
}

void MidiKeys::pressed(int note) {
  if (inEditor()) waiting_.push_back(note);
}

void MidiKeys::refuse(int note) {
  const bool black = isBlackKey(note);
  notices_.notice("MIDI key " + noteName(note) +
                  (black ? " is a black key" : " is outside the staves (F2 to G5)") + ": the note box stays");
  if (say_) say_(frenchNoteName(note) + (black ? ", touche noire" : ", hors des portées") + " : la note reste");
}

void MidiKeys::read(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<MidiKeyEvent> event = reader_.read(bytes[i]);
    if (event && event->kind == MidiKeyEvent::Kind::pressed) pressed(event->note);
  }
}

void MidiKeys::keyAsked(const DisplayServices& io, const ProgramState& state) {
  // One note at a time, from where the keys of the one before left the box;
  // a key that writes nothing is said in its turn.
  if (io.typedAheadLeft() > 0 || io_ == nullptr || !inEditor()) return;
  // The steps depend on where the cursor stands now, so the loop stops after one playable note. A
  // refused note types nothing, so the next can be tried at once.
  while (!waiting_.empty()) {
    const int note = waiting_.front();
    waiting_.pop_front();
    if (const auto keys = keysForMidiNote(state, note)) {
      io_->typeAhead(*keys);
      return;
    }
    refuse(note);
  }
}

}  // namespace cantorivelle
