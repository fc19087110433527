#include "main/program_main.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "files/font_file.h"
#include "files/kept_melodies.h"
#include "files/melody_file.h"
#include "files/quoted_path.h"
#include "files/signal_handlers.h"
#include "files/standard_descriptors.h"
#include "files/temporary_names.h"
#include "hosts/sim/sim_host.h"
#include "main/command_line.h"
#include "main/melody_keeper.h"
#include "main/run_outputs.h"
#include "main/stop_notice.h"
#include "main/window_loader.h"
#include "program/program_state.h"
#include "program/run_sequence.h"

namespace cantorivelle {
namespace {

constexpr int kFailureStatus = 1;
constexpr int kNoDisplayStatus = 5;
constexpr const char* kNoDisplayLine = "cantorivelle: no display to open a window on; --headless runs without one\n";

// Ctrl+C, a kill or a hang-up ends the program as the end of its input
// does, so that its outputs are completed: standard input becomes
// /dev/null, and the read waiting on it (or the next one) finds its end.
void endInput(int) {
  noteEndingSignal();
  const int empty = open("/dev/null", O_RDONLY);  // all three are safe in a signal handler
  dup2(empty, STDIN_FILENO);
  close(empty);
}

// In the window, one handler for the whole run: an ending signal gives up a
// FIFO that waits for its reader while the outputs open, and ends the
// window, once open, as its close button does; a byte on this pipe wakes it.
int windowEndingPipe[2] = {-1, -1};

void noteEndingForWindow(int) {
  noteEndingSignal();
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t wrote = write(windowEndingPipe[1], &byte, 1);  // a full pipe wakes it already
  errno = savedErrno;
}

bool windowEndingRequested() { return endingSignalCame(); }

// Runs the program until it ends, saying on standard error why it stopped
// on an error; returns its exit status. A failure of the machine under it
// ends the run too, and its outputs are still completed with what the run
// made.
int runWatched(ProgramState& state, DisplayServices& io) {
  noticeStopReports(io);
  try {
    return runToEnd(state, io);
  } catch (const std::exception& error) {
    std::cerr << "cantorivelle: the run stopped: " << error.what() << '\n';
    return kFailureStatus;
  }
}

// Runs the program as runWatched does, keeping its melody after each fixed
// note when `keeper` is there, and a last time at the end: a full score is
// followed by playback, not by another request for a key.
int runKeeping(ProgramState& state, DisplayServices& io, MelodyKeeper* keeper) {
  if (keeper == nullptr) return runWatched(state, io);
  io.onKeyRead([&] {
    // Notes typed back from a file are still in that file.
    if (io.typedAheadLeft() == 0) keeper->keep(state.scoreTable);
  });
  const int status = runWatched(state, io);
  keeper->finish(state.scoreTable);
  return status;
}

// The end of the keys quits as q does; said, since a WAV then holds no sound.
void noticeKeysEnded(int runStatus, bool keysEnded) {
  if (runStatus == 0 && keysEnded && !endingSignalCame()) {
    std::cerr << "cantorivelle: the keys ended before s: nothing was played\n";
  }
}

// The run's status, or the failure status when an output was lost.
int finalStatus(int runStatus, bool outputsWritten) {
  if (runStatus != 0) return runStatus;
  return outputsWritten ? 0 : kFailureStatus;
}

int runHeadless(RunOutputs& outputs, const ConsoleFont* font, const std::vector<std::string>& typedKeys,
                MelodyKeeper* keeper) {
  std::ios::sync_with_stdio(false);
  setSignalHandler({SIGINT, SIGTERM, SIGHUP}, endInput);
  outputs.open();
  if (keeper != nullptr) keeper->start();
  outputs.startSound();
  ByteInput keys(STDIN_FILENO);
  SimHost host(&keys);
  host.onSamples(outputs.sampleConsumer());
  DisplayServices io(host);
  io.typeAhead(typedKeys);
  io.keepFinalScreen(outputs.keepsScreen());
  ProgramState state;
  const int status = runKeeping(state, io, keeper);
  host.flushSamples();
  noticeKeysEnded(status, keys.ended());
  return finalStatus(status, outputs.complete(io, state, font));
}

int runInWindow(RunOutputs& outputs, const ConsoleFont& font, const std::vector<std::string>& typedKeys,
                MelodyKeeper* keeper, const WindowOptions& windowOptions) {
  WindowOptions options = windowOptions;
  if (pipe2(windowEndingPipe, O_NONBLOCK | O_CLOEXEC) == 0) options.endingFd = windowEndingPipe[0];
  options.endingRequested = windowEndingRequested;
  setSignalHandler({SIGINT, SIGTERM, SIGHUP}, noteEndingForWindow);
  outputs.open();
  std::unique_ptr<WindowHost> host;
  try {
    host = openWindowHost(font, options);
  } catch (const WindowModuleError& error) {
    std::cerr << kNoDisplayLine << "cantorivelle: " << error.what() << '\n';
    return kNoDisplayStatus;
  } catch (const NoDisplayError&) {
    std::cerr << kNoDisplayLine;
    return kNoDisplayStatus;
  }
  // Once there is a window: a run that cannot have one touches nothing.
  if (keeper != nullptr) keeper->start();
  outputs.startSound();
  host->onSamples(outputs.sampleConsumer());
  DisplayServices io(*host);
  io.typeAhead(typedKeys);
  io.keepFinalScreen(outputs.keepsScreen());
  host->attach(io);
  ProgramState state;
  const int status = runKeeping(state, io, keeper);
  noticeKeysEnded(status, host->keysEnded());
  host->closeAudio();
  outputs.samplesLost(host->samplesLost());
  // `io` works through the host: the outputs are completed while it still
  // exists, and the window closes after them.
  const bool outputsWritten = outputs.complete(io, state, &font);
  host.reset();
  return finalStatus(status, outputsWritten);
}

// A font named with --font is read once, at start, in every mode; without
// one, the built-in font serves.
std::optional<ConsoleFont> fontForRun(const RunOptions& options) {
  if (options.fontPath) return loadConsoleFont(*options.fontPath);
  return ConsoleFont::builtIn();
}

// The newest kept melody, for --continue. Throws when none is kept.
std::string newestKeptMelodyPath() {
  const std::filesystem::path folder = keptMelodiesFolder();
  const std::optional<std::filesystem::path> newest = newestKeptMelody(folder);
  if (!newest) throw std::runtime_error("--continue: no melody is kept in " + quotedPath(folder.string()) + " yet");
  return newest->string();
}

}  // namespace

int programMain(int argc, const char* const* argv) {
  keepStandardDescriptorsOpen();
  // A closed pipe or a file size limit is an ordinary write error.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  removeTemporariesOnFatalSignals();

  try {
    const std::optional<RunOptions> parsed = parseCommandLine(argc, argv);
    if (!parsed) return 0;
    const RunOptions& options = *parsed;
    // Outputs that cannot all be had make a wrong command line, found first.
    std::vector<std::unique_ptr<OutputFile>> files;
    try {
      files = RunOutputs::findFiles(options.outputs);
    } catch (const OutputConflict& conflict) {
      std::cerr << "cantorivelle: " << conflict.what() << '\n';
      return kUsageStatus;
    }
    const std::time_t startTime = std::time(nullptr);  // names the melody the run keeps
    // A melody to reopen is read next: a file that does not fit stops the run before anything is touched.
    std::string openPath = options.openPath;
    if (options.continueLast) openPath = newestKeptMelodyPath();
    std::vector<std::string> typedKeys;
    if (!openPath.empty()) typedKeys = keysOfMelodyFile(openPath, options.noteLimit);
    RunOutputs outputs(options.outputs, std::move(files));
    const std::optional<ConsoleFont> font = fontForRun(options);
    std::optional<MelodyKeeper> keeper;
    if (options.keepsMelody()) keeper.emplace(startTime);
    MelodyKeeper* keeping = keeper ? &*keeper : nullptr;
    if (options.headless) return runHeadless(outputs, font ? &*font : nullptr, typedKeys, keeping);
    return runInWindow(outputs, *font, typedKeys, keeping, {options.integerScaling});
  } catch (const UsageError& error) {
    std::cerr << "cantorivelle: " << error.what() << '\n';
    if (!error.usage().empty()) std::cerr << '\n' << error.usage();
    return kUsageStatus;
  } catch (const std::exception& error) {
    std::cerr << "cantorivelle: " << error.what() << '\n';
    return kFailureStatus;
  }
}

}  // namespace cantorivelle
