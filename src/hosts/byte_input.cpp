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
  input.buffer_.assign(bytes.begin(), bytes.end());
  input.ended_ = true;
  return input;
}

void ByteInput::fill() {
  if (ended_ || position_ < buffer_.size()) return;
  buffer_.resize(kReadSize);
  position_ = 0;
  for (;;) {
    const ssize_t got = read(fd_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    buffer_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    ended_ = got <= 0;  // a read error ends the input as its end does
    return;
  }
}

std::optional<char> ByteInput::next() {
  if (position_ == buffer_.size()) fill();
  return nextBuffered();
}

}  // namespace cantorivelle
