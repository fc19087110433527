#include "main/program_main.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>

#include "files/font_file.h"
#include "files/kept_melodies.h"
#include "files/melody_file.h"
#include "files/quoted_path.h"
#include "files/standard_descriptors.h"
#include "hosts/sim/sim_host.h"
#include "main/command_line.h"
#include "main/composed_run.h"
#include "main/ending_signals.h"
#include "main/melody_keeper.h"
#include "main/midi_device.h"
#include "main/midi_keys.h"
#include "main/run_outputs.h"
#include "main/run_transcript.h"
#include "main/window_loader.h"
#include "main/window_notices.h"

namespace cantorivelle {
namespace {

constexpr int kNoDisplayStatus = 5;
constexpr const char* kNoDisplayLine = "cantorivelle: no display to open a window on; --headless runs without one\n";

// The simulated machine: keys are the bytes of standard input.
class SimSite final : public RunSite {
 public:
  SimSite() : keys_(STDIN_FILENO), host_(&keys_) {}
  Host& host() override { return host_; }
  bool showsScreen() const override { return false; }
  void onSamples(SpeakerTimeline::SampleConsumer consumer) override { host_.onSamples(std::move(consumer)); }
  void finishSound() override { host_.flushSamples(); }
  bool keysRanOut() const override { return keys_.ended() && !endingSignalCame(); }

 private:
  ByteInput keys_;
  SimHost host_;
};

// The window, from the module loaded to open it. While it is open, the
// run's dialogs go over it and its title names the kept melody.
class WindowSite final : public RunSite {
 public:
  WindowSite(std::unique_ptr<WindowHost> host, WindowNotices& notices) : host_(std::move(host)), notices_(notices) {
    notices_.showIn(host_.get());
  }
  ~WindowSite() override { notices_.showIn(nullptr); }
  Host& host() override { return *host_; }
  void onSamples(SpeakerTimeline::SampleConsumer consumer) override { host_->onSamples(std::move(consumer)); }
  void attach(DisplayServices& io) override { host_->attach(io); }
  void finishSound() override { host_->closeAudio(); }
  bool keysRanOut() const override { return host_->keysEnded() && !endingSignalCame(); }
  std::uint64_t samplesLost() const override { return host_->samplesLost(); }
  std::optional<EditCommand> takeEditCommand() override {
    const std::optional<EditKey> key = host_->takeEditKey();
    if (!key) return std::nullopt;
    return *key == EditKey::undo ? EditCommand::undo : EditCommand::redo;
  }
  void startingAgain() override { host_->passTimedWaits(); }
  WindowHost& windowHost() { return *host_; }
  std::uint64_t soundGaps() const override { return host_->soundGaps(); }

 private:
  std::unique_ptr<WindowHost> host_;
  WindowNotices& notices_;
};

// Opens the window; none, said on standard error, when there is no display
// or no window module. Until it is open, an ending signal ends the process
// at once: no run has begun.
std::unique_ptr<WindowSite> openWindowSite(const ConsoleFont& font, const RunOptions& options,
                                           WindowNotices& notices) {
  endProcessOnEndingSignal(true);
  std::unique_ptr<WindowHost> host;
  try {
    host = openWindowHost(font, {options.integerScaling, endingSignalFd(), endingSignalCame});
  } catch (const WindowModuleError& error) {
    std::cerr << kNoDisplayLine << "cantorivelle: " << error.what() << '\n';
  } catch (const NoDisplayError&) {
    std::cerr << kNoDisplayLine;
  }
  endProcessOnEndingSignal(false);
  if (!host) return nullptr;
  return std::make_unique<WindowSite>(std::move(host), notices);
}

// Each line of the transcript as soon as it is told, for a screen reader.
void writeTranscriptLine(const std::string& line) { std::cout << line << '\n' << std::flush; }

// The run on the machine the options ask for. The outputs open first (a
// FIFO holds the run back until its reader comes), then the machine.
int runOnMachine(const RunOptions& options, RunOutputs& outputs, const ConsoleFont* font,
                 const std::vector<std::string>& typedKeys, MelodyKeeper* keeper, WindowNotices& notices,
                 MidiDevice* midiDevice) {
  outputs.open(endingSignalCame);
  std::unique_ptr<RunSite> site;
  std::optional<RunTranscript> transcript;
  if (options.describe) transcript.emplace(writeTranscriptLine);
  std::optional<MidiKeys> midiKeys;
  if (options.headless) {
    site = std::make_unique<SimSite>();
  } else {
    std::unique_ptr<WindowSite> window = openWindowSite(*font, options, notices);
    if (!window) return kNoDisplayStatus;
    if (midiDevice != nullptr) {
      midiKeys.emplace(notices, [&transcript](const std::string& line) {
        if (transcript) transcript->say(line);
      });
      window->windowHost().watchDevice(midiDevice->fd(), [midiDevice, &midiKeys, &notices] {
        return midiDevice->readInto(*midiKeys, notices);
      });
    }
    site = std::move(window);
  }
  // Once there is a machine: a run that cannot have a window touches nothing.
  if (keeper != nullptr) keeper->start();
  outputs.startSound();
  RunPlan plan{*site, outputs, notices, {}, typedKeys, font};
  if (keeper != nullptr) plan.watchers.push_back(keeper);
  if (transcript) plan.watchers.push_back(&*transcript);
  if (midiKeys) plan.watchers.push_back(&*midiKeys);
  return runComposed(plan);
}

// A font named with --font is read once, at start, in every mode; without
// one, the built-in font serves.
std::optional<ConsoleFont> fontForRun(const RunOptions& options) {
  if (options.fontPath) return loadConsoleFont(*options.fontPath);
  return ConsoleFont::builtIn();
}

}  // namespace

int programMain(int argc, const char* const* argv) {
  WindowNotices notices;
  try {
    keepStandardDescriptorsOpen();
    installSignalHandling();
    const std::optional<RunOptions> parsed = parseCommandLine(argc, argv);
    if (!parsed) return 0;
    const RunOptions& options = *parsed;
    // From here on, what stops a window run (a melody that does not fit, nothing
    // to continue, an output that cannot be made) is said in a dialog as well.
    notices.showDialogs(!options.headless);
    // Outputs that cannot all be had make a wrong command line, found first.
    std::vector<std::unique_ptr<OutputFile>> files;
    try {
      files = RunOutputs::findFiles(options.outputs);
    } catch (const OutputConflict& conflict) {
      notices.notice(conflict.what(), NoticeKind::error);
      return kUsageStatus;
    }
    // However standard output is named (or redirected onto an output's file), the transcript has it alone.
    for (std::size_t i = 0; options.describe && i < files.size(); ++i) {
      if (files[i] && files[i]->writesInto(STDOUT_FILENO)) throw transcriptSharesStandardOutput(options.outputs[i].option);
    }
    const std::time_t startTime = std::time(nullptr);  // names the melody the run keeps
    // A melody to reopen is read next: a file that does not fit stops the run before anything is touched.
    std::vector<std::string> typedKeys;
    if (options.continueLast) {
      typedKeys = continuedMelody(options.noteLimit, startTime, notices).keys;
    } else if (!options.openPath.empty()) {
      typedKeys = keysOfMelodyFile(options.openPath, options.noteLimit);
    }
    RunOutputs outputs(options.outputs, std::move(files), notices);
    const std::optional<ConsoleFont> font = fontForRun(options);
    std::optional<MelodyKeeper> keeper;
    // Headless, each melody is written before the next key is read; the window writes on a thread of its own.
    if (options.keepsMelody()) {
      keeper.emplace(startTime, notices, options.headless ? KeepingThread::caller : KeepingThread::worker);
    }
    std::optional<MidiDevice> midiDevice;
    if (!options.midiInPath.empty()) midiDevice.emplace(options.midiInPath);
    return runOnMachine(options, outputs, font ? &*font : nullptr, typedKeys, keeper ? &*keeper : nullptr, notices,
                        midiDevice ? &*midiDevice : nullptr);
  } catch (const UsageError& error) {
    // A launcher's wrong option reaches nobody on standard error: a run that
    // would have had a window says it in a dialog too.
    notices.showDialogs(!std::any_of(argv + std::min(argc, 1), argv + argc,
                                     [](const char* argument) { return std::string_view(argument) == "--headless"; }));
    notices.notice(error.what(), NoticeKind::error);
    if (!error.usage().empty()) std::cerr << '\n' << error.usage();
    return kUsageStatus;
  } catch (const std::exception& error) {
    notices.notice(error.what(), NoticeKind::error);
    return kFailureStatus;
  }
}

}  // namespace cantorivelle
