#pragma once
// The signals of the program's whole life, set once, in one place.
//
// Ctrl+C, SIGTERM and SIGHUP end the run as its own end does, so that its
// files are completed: standard input becomes /dev/null (a headless read
// waiting on it, or the next one, finds its end), the window is woken
// through a pipe and sees endingSignalCame(), and an output FIFO still
// waiting for its reader is given up (its open() is interrupted). While the
// window opens, when no run has begun, they end the process at once instead,
// leaving no temporary file. SIGPIPE and SIGXFSZ are ordinary write errors.
// The signals that end the program without it seeing them (SIGQUIT, SIGABRT,
// ...), and exit(), first remove the safe writer's temporary files.

namespace cantorivelle {

// Throws std::system_error when a handler cannot be set.
void installSignalHandling();

// While the window opens, an ending signal ends the process at once.
void endProcessOnEndingSignal(bool endProcess) noexcept;

// Whether Ctrl+C, SIGTERM or SIGHUP has come.
bool endingSignalCame() noexcept;
// A descriptor that becomes readable when one comes (to wait on beside others).
int endingSignalFd() noexcept;

}  // namespace cantorivelle
