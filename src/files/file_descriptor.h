#pragma once
// A file descriptor the program owns: closed once, when its owner goes,
// whichever way it leaves (a throw included).
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace cantorivelle {

class FileDescriptor {
 public:
  FileDescriptor() noexcept = default;
  // Takes `fd`, which may be -1 (a failed open) for none.
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }

  // Closes the descriptor held, if any, and takes `fd`. A failed close of a
  // descriptor whose data was already flushed (fsync) or that was only read
  // loses nothing, so it is not reported here; closeAndCheck() is for the others.
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) static_cast<void>(::close(fd_));
    fd_ = fd;
  }
  // Closes the descriptor: 0, or the errno of a close that failed (which, on
  // some file systems, is where a write's failure is told).
  int closeAndCheck() noexcept {
    if (fd_ < 0) return 0;
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
  }
  // Gives the descriptor up without closing it.
  int release() noexcept { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

}  // namespace cantorivelle
