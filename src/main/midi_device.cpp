/*
 * Opens a MIDI byte source and drains it into a MidiKeys. The constructor throws if opening fails,
 * so readInto() starts from an open descriptor; once it returns false the source is finished.
 */
#include "main/midi_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include "files/bounded_file.h"
#include "files/quoted_path.h"

namespace cantorivelle {

MidiDevice::MidiDevice(std::string path) : path_(std::move(path)) {
  // With O_NONBLOCK, opening a FIFO that has no writer yet returns at once.
  fd_.reset(open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd_) throw InputError("--midi-in " + quotedPath(path_) + ": " + std::strerror(errno));
}

bool MidiDevice::readInto(MidiKeys& keys, Notices& notices) {
  std::uint8_t bytes[256];
  for (;;) {
    const ssize_t count = read(fd_.get(), bytes, sizeof bytes);
    if (count > 0) {
      keys.read(bytes, static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    // Nothing more for now: 600 waiting bytes would take several reads before ending here.
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    const std::string why = count == 0 ? "it has closed" : std::strerror(errno);
    notices.notice("the MIDI keyboard " + quotedPath(path_) + " went away (" + why + "); the run goes on without it",
                   NoticeKind::warning);
    return false;
  }
}

}  // namespace cantorivelle
