#include "main/program_main.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <optional>

#include "files/font_file.h"
#include "files/melody_file.h"
#include "files/temporary_names.h"
#include "hosts/sim/sim_host.h"
#include "main/command_line.h"
#include "main/run_outputs.h"
#include "main/window_loader.h"
#include "program/program_state.h"
#include "program/run_sequence.h"

namespace cantorivelle {
namespace {

constexpr int kFailureStatus = 1;

// A closed standard descriptor would be taken by the next file opened, and
// notices or keys would then go into an output file.
void keepStandardDescriptorsOpen() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int empty = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
      if (empty >= 0 && empty != fd) {
        dup2(empty, fd);
        close(empty);
      }
    }
  }
}

void setHandler(std::initializer_list<int> signals, void (*handler)(int)) {
  for (const int signalNumber : signals) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
  }
}

// Ctrl+C, a kill or a hang-up ends the program as the end of its input
// does, so that its outputs are completed: standard input becomes
// /dev/null, and the read waiting on it (or the next one) finds its end.
void endInput(int) {
  const int empty = open("/dev/null", O_RDONLY);  // all three are safe in a signal handler
  dup2(empty, STDIN_FILENO);
  close(empty);
}

// Before the window's own handlers are in place, an ending signal ends the
// program at once, leaving no temporary file.
void removeTemporariesAndEnd(int signalNumber) {
  removeAllTemporaries();
  std::signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// A hang-up in the window ends it as SIGTERM does, through SDL's handler.
void hangUpAsTerminate(int) { kill(getpid(), SIGTERM); }

// While the outputs are being completed, the program is ending anyway.
void alreadyEnding(int) {}

// Runs the program until it ends; returns its exit status. A failure of the
// machine under it ends the run too, and its outputs are still completed
// with what the run made.
int runToEnd(ProgramState& state, DisplayServices& io) {
  try {
    runProgram(state, io);
  } catch (const ProgramExit& exit) {
    return exit.status;
  } catch (const std::exception& error) {
    std::cerr << "cantorivelle: the run stopped: " << error.what() << '\n';
    return kFailureStatus;
  }
  return 0;
}

// The run's status, or the failure status when an output was lost.
int finalStatus(int runStatus, bool outputsWritten) {
  if (runStatus != 0) return runStatus;
  return outputsWritten ? 0 : kFailureStatus;
}

int runHeadless(RunOutputs& outputs, const ConsoleFont* font, const std::vector<std::string>& typedKeys) {
  std::ios::sync_with_stdio(false);
  setHandler({SIGINT, SIGTERM, SIGHUP}, endInput);
  outputs.open();
  outputs.startSound();
  ByteInput keys(STDIN_FILENO);
  SimHost host(&keys);
  host.onSamples(outputs.sampleConsumer());
  DisplayServices io(host);
  io.typeAhead(typedKeys);
  io.keepFinalScreen(outputs.keepsScreen());
  ProgramState state;
  const int status = runToEnd(state, io);
  host.flushSamples();
  return finalStatus(status, outputs.complete(io, state, font));
}

int runInWindow(RunOutputs& outputs, const ConsoleFont& font, const std::vector<std::string>& typedKeys) {
  setHandler({SIGINT, SIGTERM, SIGHUP}, removeTemporariesAndEnd);
  outputs.open();
  std::unique_ptr<WindowHost> host;
  try {
    // SDL puts its own handlers for SIGINT and SIGTERM where none is.
    setHandler({SIGINT, SIGTERM}, SIG_DFL);
    host = openWindowHost(font);
  } catch (const NoDisplayError& error) {
    // What to do instead, plainly, then the PC's report for a machine without its display.
    std::cerr << "cantorivelle: no display to open a window on; --headless runs without one\n"
              << "Appel de fonction interdit\n"
              << "dans enterGraphicsMode: aucun affichage (" << error.what() << ")\n";
    return kIllegalFunctionCallStatus;
  }
  setHandler({SIGHUP}, hangUpAsTerminate);
  outputs.startSound();
  host->onSamples(outputs.sampleConsumer());
  DisplayServices io(*host);
  io.typeAhead(typedKeys);
  io.keepFinalScreen(outputs.keepsScreen());
  host->attach(io);
  ProgramState state;
  const int status = runToEnd(state, io);
  host->closeAudio();
  outputs.samplesLost(host->samplesLost());
  host.reset();
  setHandler({SIGINT, SIGTERM, SIGHUP}, alreadyEnding);
  return finalStatus(status, outputs.complete(io, state, &font));
}

// The font is read once, at start: one named with --font in every mode, the
// default one only when the run may show text (the window, a screenshot).
std::optional<ConsoleFont> fontForRun(const RunOptions& options) {
  if (options.fontPath) return loadConsoleFont(*options.fontPath);
  if (!options.headless || options.output(OutputKind::screenshot)) return loadConsoleFont(kDefaultFontPath);
  return std::nullopt;
}

}  // namespace

int programMain(int argc, const char* const* argv) {
  keepStandardDescriptorsOpen();
  // A closed pipe or a file size limit is an ordinary write error.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  removeTemporariesOnFatalSignals();

  const ParsedCommandLine parsed = parseCommandLine(argc, argv);
  if (!parsed.options) return parsed.exitStatus;
  const RunOptions& options = *parsed.options;
  try {
    // Outputs that cannot all be had make a wrong command line, found first.
    std::vector<std::unique_ptr<OutputFile>> files;
    if (const auto conflict = RunOutputs::conflicts(options.outputs, files)) {
      std::cerr << "cantorivelle: " << *conflict << '\n';
      return kUsageStatus;
    }
    // A melody to reopen is read next: a file that does not fit stops the run before anything is touched.
    std::vector<std::string> typedKeys;
    if (!options.openPath.empty()) typedKeys = keysOfMelodyFile(options.openPath, options.noteLimit);
    RunOutputs outputs(options.outputs, std::move(files));
    const std::optional<ConsoleFont> font = fontForRun(options);
    if (options.headless) return runHeadless(outputs, font ? &*font : nullptr, typedKeys);
    return runInWindow(outputs, *font, typedKeys);
  } catch (const std::exception& error) {
    std::cerr << "cantorivelle: " << error.what() << '\n';
    return kFailureStatus;
  }
}

}  // namespace cantorivelle
