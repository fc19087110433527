/*
 * Turns the fixed notes of a score table into the bytes of a one-track MIDI file. The track is
 * built in its own buffer first, because the chunk header in front of it must state its length.
 * Time advances only in the note-offs, whose delta is the note's whole length; every other event
 * has delta 0.
 */
#include "formats/midi_export.h"

#include <string_view>

#include "formats/melody_notes.h"

namespace cantorivelle {
namespace {

constexpr std::uint8_t kVelocity = 100;
constexpr std::uint8_t kChannel = 0;

// Seven bits a byte, highest group first, with the top bit set on all but the last. The loop
// collects the groups lowest first and then writes them backwards: 480 gives 0x60, 0x03 and goes
// out as 0x83 0x60. Four bytes hold 28 bits, so the value must stay below 2^28.
void putVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t bytes[4];
  int count = 0;
  do {
    bytes[count++] = value & 0x7F;
    value >>= 7;
  } while (value != 0);
  while (count-- > 0) out.push_back(static_cast<std::uint8_t>(bytes[count] | (count > 0 ? 0x80 : 0)));
}

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The file's ticks of a half, quarter or eighth note, in proportion to the quarter's.
std::uint32_t midiTicksOf(const MelodyNote& note) {
  return static_cast<std::uint32_t>(note.eighths() * kMidiTicksPerQuarterNote / kQuarterNote.eighths);
}

}  // namespace

int midiNoteOf(const char* referencePitch) {
  const std::string_view name(referencePitch);
  constexpr std::string_view kLetters = "CDEFGAB";
  constexpr int kSemitones[] = {0, 2, 4, 5, 7, 9, 11};
  const int octave = name[1] - '0';
  // "G5" gives 12 * 6 + 7 = 79. Only a letter from A to G and one octave digit are read, so a
  // sharp has no place here.
  return 12 * (octave + 1) + kSemitones[kLetters.find(name[0])];
}

std::optional<std::vector<std::uint8_t>> encodeMidi(const ScoreTable& table) {
  std::vector<std::uint8_t> track;
  auto event = [&](std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
    putVariableLength(track, delta);
    track.insert(track.end(), bytes);
  };
  constexpr std::string_view kName = "Cantorivelle";
  putVariableLength(track, 0);
  // The size is written as a single byte, which is a valid variable length only below 128.
  track.insert(track.end(), {0xFF, 0x03, static_cast<std::uint8_t>(kName.size())});
  track.insert(track.end(), kName.begin(), kName.end());
  auto tempo = [&](std::uint32_t delta, std::uint32_t microsecondsPerQuarter) {
    event(delta, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(microsecondsPerQuarter >> 16),
                  static_cast<std::uint8_t>(microsecondsPerQuarter >> 8),
                  static_cast<std::uint8_t>(microsecondsPerQuarter)});
  };
  tempo(0, kMidiMicrosecondsPerQuarterNote);
  event(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});  // 4/4, a click a quarter, 8 thirty-seconds a quarter
  // Program numbers count from 0 in the file, so 81 is written as 80.
  event(0, {static_cast<std::uint8_t>(0xC0 | kChannel), kMidiSquareLeadProgram - 1});

  const std::vector<MelodyNote> melody = melodyNotes(table);
  if (melody.empty()) return std::nullopt;
  bool inEighths = false;
  for (const MelodyNote& melodyNote : melody) {
    const auto note = static_cast<std::uint8_t>(midiNoteOf(melodyNote.pitch->referencePitch));
    const bool eighth = melodyNote.lengthTicks == kEighthNote.lengthTicks;
    // The tempo changes only where eighths begin or end, ahead of the note-on at the same tick. An
    // eighth is 240 of 480 ticks, so it lasts 226568 / 2 = 113284 microseconds, two thirds of
    // 169926.
    if (eighth != inEighths) {
      tempo(0, eighth ? kMidiMicrosecondsPerQuarterInEighths : kMidiMicrosecondsPerQuarterNote);
      inEighths = eighth;
    }
    // Each note ends where the next one starts.
    event(0, {static_cast<std::uint8_t>(0x90 | kChannel), note, kVelocity});
    event(midiTicksOf(melodyNote), {static_cast<std::uint8_t>(0x80 | kChannel), note, 0});
  }
  event(0, {0xFF, 0x2F, 0x00});

  std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd'};
  putBigEndian(file, 6, 4);
  putBigEndian(file, 0, 2);  // format 0
  putBigEndian(file, 1, 2);  // one track
  putBigEndian(file, kMidiTicksPerQuarterNote, 2);
  file.insert(file.end(), {'M', 'T', 'r', 'k'});
  putBigEndian(file, static_cast<std::uint32_t>(track.size()), 4);
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

}  // namespace cantorivelle
