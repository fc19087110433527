#pragma once
// A raw MIDI device (/dev/snd/midiC1D0, which Linux makes for a USB
// keyboard; or a FIFO), read without waiting as its bytes come.
#include <string>

#include "main/midi_keys.h"
#include "main/notices.h"

namespace cantorivelle {

class MidiDevice {
 public:
  // Opens it for reading; throws std::runtime_error saying why it cannot be.
  explicit MidiDevice(std::string path);
  ~MidiDevice();
  MidiDevice(const MidiDevice&) = delete;
  MidiDevice& operator=(const MidiDevice&) = delete;

  int fd() const { return fd_; }
  // Hands what has come to `keys`. Returns false once the device has gone
  // away (unplugged, or its writer gone), which it says; the run goes on.
  bool readInto(MidiKeys& keys, Notices& notices);

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace cantorivelle
