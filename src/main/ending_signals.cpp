#include "main/ending_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <system_error>

#include "files/temporary_names.h"

namespace cantorivelle {
namespace {

std::atomic<bool> endingSignal{false};
std::atomic<bool> endsProcess{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and set in a signal handler");
int wakeFds[2] = {-1, -1};

void removeTemporariesAndReraise(int signalNumber) {
  removeAllTemporaries();
  // Ended by the signal, as its sender expects; or, should that fail, with
  // the status a shell gives it.
  if (std::signal(signalNumber, SIG_DFL) == SIG_ERR || raise(signalNumber) != 0) _exit(128 + signalNumber);
}

// Only async-signal-safe calls.
void endTheRun(int signalNumber) {
  if (endsProcess.load()) removeTemporariesAndReraise(signalNumber);
  const int savedErrno = errno;
  endingSignal.store(true);
  // Should /dev/null not open, the wake-up below and the interrupted read
  // still end the run; a handler has nobody to tell.
  const int empty = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (empty >= 0) {
    static_cast<void>(dup2(empty, STDIN_FILENO));
    static_cast<void>(close(empty));
  }
  if (wakeFds[1] >= 0) {
    const char wake = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFds[1], &wake, 1);  // a full pipe is awake already
  }
  errno = savedErrno;
}

void setHandler(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  if (sigaction(signalNumber, &action, nullptr) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot handle signal " + std::to_string(signalNumber));
  }
}

}  // namespace

void installSignalHandling() {
  if (pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot make the pipe that signals wake the run through");
  }
  setHandler(SIGPIPE, SIG_IGN, 0);
  setHandler(SIGXFSZ, SIG_IGN, 0);
  // A library that calls exit() (Xlib, when its display is gone) skips every destructor.
  if (std::atexit(removeAllTemporaries) != 0) {
    throw std::system_error(std::make_error_code(std::errc::not_enough_memory),
                            "cannot have the temporary files removed at exit");
  }
  for (const int fatal : {SIGQUIT, SIGABRT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF}) {
    setHandler(fatal, removeTemporariesAndReraise, SA_RESETHAND);
  }
  // Not restarted: an open() waiting for a FIFO's reader, or a read of the keys, is interrupted.
  for (const int ending : {SIGINT, SIGTERM, SIGHUP}) setHandler(ending, endTheRun, 0);
}

void endProcessOnEndingSignal(bool endProcess) noexcept {
  endsProcess.store(endProcess);
}

bool endingSignalCame() noexcept { return endingSignal.load(); }

int endingSignalFd() noexcept { return wakeFds[0]; }

}  // namespace cantorivelle
