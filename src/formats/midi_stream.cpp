#include "formats/midi_stream.h"

namespace cantorivelle {
namespace {

constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kFirstRealTime = 0xF8;
constexpr std::uint8_t kSystemExclusive = 0xF0;

// Data bytes after a status byte.
int dataBytesOf(std::uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:  // program change
    case 0xD0:  // channel pressure
      return 1;
    case 0xF0:
      switch (status) {
        case 0xF1:  // time code quarter frame
        case 0xF3:  // song select
          return 1;
        case 0xF2:  // song position
          return 2;
        default:  // tune request, the undefined ones, the end of a system-exclusive message
          return 0;
      }
    default:
      return 2;
  }
}

}  // namespace

std::optional<MidiKeyEvent> MidiStreamReader::read(std::uint8_t byte) {
  if (byte >= kFirstRealTime) return std::nullopt;
  if (byte & 0x80) {
    // A status byte ends whatever came before it, a system-exclusive message included.
    status_ = byte == kSystemExclusive ? 0 : byte;
    running_ = byte < kSystemExclusive;  // system messages cancel running status
    needed_ = dataBytesOf(byte);
    count_ = 0;
    if (needed_ == 0) status_ = 0;
    return std::nullopt;
  }
  if (status_ == 0) return std::nullopt;  // inside a system-exclusive message, or no status yet
  data_[count_++] = byte;
  if (count_ < needed_) return std::nullopt;
  count_ = 0;
  const std::uint8_t status = status_;
  if (!running_) status_ = 0;
  const int kind = status & 0xF0;
  if (kind != kNoteOn && kind != kNoteOff) return std::nullopt;
  const bool pressed = kind == kNoteOn && data_[1] > 0;
  return MidiKeyEvent{pressed ? MidiKeyEvent::Kind::pressed : MidiKeyEvent::Kind::released, status & 0x0F, data_[0],
                      data_[1]};
}

const char* midiNoteLetters(int note) {
  static const char* const kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  return kNames[((note % 12) + 12) % 12];
}

}  // namespace cantorivelle
