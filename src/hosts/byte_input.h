#pragma once
// Redirected standard input as the program reads it: one byte a key, and
// nothing at its end. Both hosts read through it; the window also asks
// whether a byte is there without waiting, to wait on its own events too.
#include <optional>
#include <string>
#include <vector>

namespace cantorivelle {

class ByteInput {
 public:
  // Reads the file descriptor `fd` (not closed here).
  explicit ByteInput(int fd);
  // Reads `bytes`, then ends: for tests and fuzzing.
  static ByteInput fromText(std::string bytes);

  // The next byte, waiting for it; nothing once the input has ended.
  std::optional<char> next();
  // The next byte if one is buffered, without reading.
  std::optional<char> nextBuffered() {
    if (position_ == buffer_.size()) return std::nullopt;
    return buffer_[position_++];
  }
  // Whether next() would answer at once: a byte is buffered or the input ended.
  bool ready() const { return position_ < buffer_.size() || ended_; }
  bool ended() const { return ended_ && position_ == buffer_.size(); }
  // Reads once, as much as is there; waits if nothing is (poll `fd()` first).
  void fill();
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  bool ended_ = false;
};

}  // namespace cantorivelle
