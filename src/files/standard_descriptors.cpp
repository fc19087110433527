#include "files/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace cantorivelle {
namespace {

bool closedAtStart[3] = {false, false, false};

}  // namespace

void keepStandardDescriptorsOpen() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closedAtStart[fd] = true;
    const int empty = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (empty >= 0 && empty != fd) {
      dup2(empty, fd);
      close(empty);
    }
  }
}

bool standardDescriptorWasClosed(int fd) { return fd >= STDIN_FILENO && fd <= STDERR_FILENO && closedAtStart[fd]; }

const char* standardDescriptorName(int fd) {
  static constexpr const char* kNames[] = {"standard input", "standard output", "standard error"};
  return fd >= STDIN_FILENO && fd <= STDERR_FILENO ? kNames[fd] : "that descriptor";
}

}  // namespace cantorivelle
