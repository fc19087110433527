#pragma once
// A MIDI keyboard in the editor: a white key in the editor's range (F2 to
// G5) moves the note box to its pitch and fixes the note with the value
// chosen by b, n or c, exactly as typing 8 or 2 and then space would: those
// keys are typed ahead for the program, which does not change. A black key
// or a key out of range says so, and the box stays. Keys pressed outside the
// editor do nothing. The same on every host: the window reads a raw MIDI
// device into it, a page would give it the keys of Web MIDI.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "formats/midi_stream.h"
#include "main/composed_run.h"
#include "main/notices.h"

namespace cantorivelle {

// The keys that move the box from `state`'s cursor to MIDI note `note` and fix
// it; none when the note is a black key or out of the editor's range.
std::optional<std::vector<std::string>> keysForMidiNote(const ProgramState& state, int note);

class MidiKeys final : public RunWatcher {
 public:
  // `say` (may be empty) tells the transcript, in French, of a key that writes nothing.
  MidiKeys(Notices& notices, std::function<void(const std::string&)> say) : notices_(notices), say_(std::move(say)) {}

  // A key pressed (releases are for nothing here).
  void pressed(int note);
  // The bytes from the device, in order.
  void read(const std::uint8_t* bytes, std::size_t count);

  void runStarting(DisplayServices& io) override {
    io_ = &io;
    waiting_.clear();
  }
  void keyAsked(const DisplayServices& io, const ProgramState& state) override;
  void runEnded(const ProgramState&) override { io_ = nullptr; }

 private:
  void refuse(int note);
  bool inEditor() const { return io_ != nullptr && io_->mode() == DisplayMode::graphics; }

  Notices& notices_;
  std::function<void(const std::string&)> say_;
  MidiStreamReader reader_;
  DisplayServices* io_ = nullptr;
  std::deque<int> waiting_;  // notes pressed, for the editor's next keys
};

}  // namespace cantorivelle
