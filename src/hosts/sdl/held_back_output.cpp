#include "hosts/sdl/held_back_output.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cantorivelle {

// A file in memory rather than a pipe: a library that prints a lot cannot
// block on it.
HeldBackOutput::HeldBackOutput() {
  std::fflush(stderr);
  held_ = memfd_create("cantorivelle-held-back-output", MFD_CLOEXEC);
  savedStderr_ = held_ < 0 ? -1 : dup(STDERR_FILENO);
  if (savedStderr_ < 0 || dup2(held_, STDERR_FILENO) < 0) {
    if (savedStderr_ >= 0) close(savedStderr_);
    if (held_ >= 0) close(held_);
    savedStderr_ = held_ = -1;  // standard error stays as it was
  }
}

HeldBackOutput::~HeldBackOutput() { drop(); }

std::string HeldBackOutput::restore() {
  if (held_ < 0) return {};
  std::fflush(stderr);
  // Between two open descriptors dup2 fails only for a moment (EINTR, or
  // EBUSY while another thread opens a file); giving up would send every
  // later message into the held-back file.
  while (dup2(savedStderr_, STDERR_FILENO) < 0 && (errno == EINTR || errno == EBUSY)) {
  }
  close(savedStderr_);
  std::string text;
  char chunk[4096];
  for (off_t at = 0;;) {
    const ssize_t got = pread(held_, chunk, sizeof chunk, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    at += got;
  }
  static_cast<void>(close(held_));
  savedStderr_ = held_ = -1;
  return text;
}

void HeldBackOutput::show() {
  const std::string text = restore();
  if (!text.empty()) {
    // Library messages, shown only as a help: a failure here has no better place to be told.
    static_cast<void>(std::fwrite(text.data(), 1, text.size(), stderr));
    static_cast<void>(std::fflush(stderr));
  }
}

void HeldBackOutput::drop() { restore(); }

}  // namespace cantorivelle
