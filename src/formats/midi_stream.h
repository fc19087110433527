#pragma once
// The bytes a MIDI keyboard sends, as they come from a raw MIDI device, read
// one at a time into the notes pressed and released. Running status (a
// message without its status byte repeats the last one's), real-time bytes
// (0xF8 to 0xFF, which may come anywhere, even inside another message, and
// change nothing), system-exclusive messages (0xF0 up to the next status
// byte) and every other message are read and passed over.
#include <cstdint>
#include <optional>

namespace cantorivelle {

struct MidiKeyEvent {
  enum class Kind { pressed, released };
  Kind kind;
  int channel;   // 0 to 15
  int note;      // 0 to 127: 60 is middle C
  int velocity;  // 0 to 127: a note-on with velocity 0 is a release
  bool operator==(const MidiKeyEvent&) const = default;
};

class MidiStreamReader {
 public:
  // The next byte; the key event it completes, if any.
  std::optional<MidiKeyEvent> read(std::uint8_t byte);

 private:
  std::uint8_t status_ = 0;  // of the message being read; 0 when data bytes mean nothing
  bool running_ = false;     // whether the status repeats for data bytes after the message
  int needed_ = 0;           // data bytes the message takes
  int count_ = 0;
  std::uint8_t data_[2] = {};
};

// The key's name in scientific pitch notation, sharps for the black keys: "C#4".
const char* midiNoteLetters(int note);

}  // namespace cantorivelle
