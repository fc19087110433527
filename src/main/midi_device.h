#pragma once
// A raw MIDI device (/dev/snd/midiC1D0, which Linux makes for a USB
// keyboard; or a FIFO), read without waiting as its bytes come.
#include <string>

#include "files/file_descriptor.h"
#include "main/midi_keys.h"
#include "main/notices.h"

namespace cantorivelle {

class MidiDevice {
 public:
  // Opens it for reading; throws InputError saying why it cannot be.
  explicit MidiDevice(std::string path);

  int fd() const { return fd_.get(); }
  // Hands what has come to `keys`. Returns false once the device has gone
  // away (unplugged, or its writer gone), which it says; the run goes on.
  bool readInto(MidiKeys& keys, Notices& notices);

 private:
  std::string path_;
  FileDescriptor fd_;
};

}  // namespace cantorivelle
