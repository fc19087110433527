#include "hosts/sdl/wait_announcer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace cantorivelle {

WaitAnnouncer::WaitAnnouncer() {
  const char* path = std::getenv("CANTORIVELLE_WAIT_LOG");
  if (path != nullptr && *path != '\0') fd_ = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}

WaitAnnouncer::~WaitAnnouncer() {
  if (fd_ >= 0) close(fd_);
}

void WaitAnnouncer::waitBegan(Cycles now, Cycles deadline) {
  if (fd_ < 0 || deadline == kNever) return;
  // One write of the whole line, so that a reader never sees half of it.
  const std::string line = "timed wait of " + std::to_string(deadline - now) + " cycles\n";
  [[maybe_unused]] const ssize_t written = write(fd_, line.data(), line.size());
}

}  // namespace cantorivelle
