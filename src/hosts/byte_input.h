#pragma once
// Redirected standard input as the program reads it: one byte a key, and
// nothing at its end. Both hosts read through it; the window also asks
// whether a byte is there without waiting, to wait on its own events too.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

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
    if (position_ == size_) return std::nullopt;
    return buffer_[position_++];
  }
  // Whether next() would answer at once: a byte is buffered or the input ended.
  bool ready() const { return position_ < size_ || ended_; }
  bool ended() const { return ended_ && position_ == size_; }
  // Reads once, as much as is there; waits if nothing is (poll `fd()` first).
  void fill();
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  // Left uninitialised: a read touches only the pages of what it reads.
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;  // the bytes read into buffer_
  std::size_t position_ = 0;
  bool ended_ = false;
};

}  // namespace cantorivelle
