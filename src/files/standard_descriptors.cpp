/*
 * Fills the gaps among descriptors 0 to 2 with /dev/null and records in closedAtStart which were
 * gaps. The loop goes upward because open() takes the lowest free number. Later queries read that
 * record, since the descriptors themselves then look open.
 */
#include "files/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "files/file_descriptor.h"

namespace cantorivelle {
namespace {

bool closedAtStart[3] = {false, false, false};

}  // namespace

void keepStandardDescriptorsOpen() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // Reading the descriptor's flags changes nothing; EBADF alone means closed.
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closedAtStart[fd] = true;
    // The lowest free number, which is fd itself while 0 to fd - 1 are open.
    FileDescriptor empty(open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY));
    if (empty && empty.get() == fd) {
      static_cast<void>(empty.release());  // it stays, as that stream
      continue;
    }
    if (!empty || dup2(empty.get(), fd) != fd) {
      throw std::system_error(errno, std::generic_category(),
                              std::string("cannot open /dev/null as the closed ") + standardDescriptorName(fd));
    }
  }
}

// The range is tested first, so another number answers false instead of indexing past the array.
bool standardDescriptorWasClosed(int fd) { return fd >= STDIN_FILENO && fd <= STDERR_FILENO && closedAtStart[fd]; }

const char* standardDescriptorName(int fd) {
  static constexpr const char* kNames[] = {"standard input", "standard output", "standard error"};
  return fd >= STDIN_FILENO && fd <= STDERR_FILENO ? kNames[fd] : "that descriptor";
}

}  // namespace cantorivelle
