/*
 * Serves a descriptor's bytes one at a time from a 64 KiB buffer: next() calls fill() once the
 * buffered bytes are used up, and after the end it keeps returning nothing without reading again.
 */
#include "hosts/byte_input.h"

#include <unistd.h>

#include <cerrno>

namespace cantorivelle {
namespace {
constexpr std::size_t kReadSize = 64 * 1024;
}

ByteInput::ByteInput(int fd) : fd_(fd) {}

ByteInput ByteInput::fromText(std::string bytes) {
  ByteInput input(-1);
  input.buffer_ = std::make_unique_for_overwrite<char[]>(bytes.size());
  bytes.copy(input.buffer_.get(), bytes.size());
  input.size_ = bytes.size();
  // Makes fill() return at once, so descriptor -1 is never read and this buffer, sized to the
  // text, is never refilled.
  input.ended_ = true;
  return input;
}

void ByteInput::fill() {
  if (ended_ || position_ < size_) return;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kReadSize);
  position_ = 0;
  for (;;) {
    const ssize_t got = read(fd_, buffer_.get(), kReadSize);
    if (got < 0 && errno == EINTR) continue;
    size_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    ended_ = got <= 0;  // a read error ends the input as its end does
    return;
  }
}

std::optional<char> ByteInput::next() {
  if (position_ == size_) fill();
  return nextBuffered();
}

}  // namespace cantorivelle
