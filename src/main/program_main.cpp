#include "main/program_main.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <optional>

#include "main/command_line.h"
#include "program/program_state.h"
#include "program/run_sequence.h"
#include "output/output_files.h"
#include "output/midi_export.h"
#include "output/musicxml_export.h"
#include "machine/screen_image.h"
#include "hosts/sim/sim_host.h"
#include "main/window_loader.h"

namespace cantorivelle {
namespace {

constexpr int kFailureStatus = 1;

// The run's output files, opened before it starts so that a bad path fails
// at once, and completed when it has ended.
struct RunOutputs {
  std::unique_ptr<WavWriter> wav;
  std::unique_ptr<PendingFile> screenshot;
  std::unique_ptr<PendingFile> midi;
  std::unique_ptr<PendingFile> musicXml;
  std::string fontPath;

  explicit RunOutputs(const RunOptions& options) : fontPath(options.fontPath) {
    if (!options.wavPath.empty()) wav = std::make_unique<WavWriter>(options.wavPath, BandLimitedSynth::kDefaultRateHz);
    if (!options.screenshotPath.empty()) screenshot = std::make_unique<PendingFile>(options.screenshotPath);
    if (!options.midiPath.empty()) midi = std::make_unique<PendingFile>(options.midiPath);
    if (!options.musicXmlPath.empty()) musicXml = std::make_unique<PendingFile>(options.musicXmlPath);
  }

  // Where the speaker's samples go: the WAV file, when one was asked for.
  SpeakerTimeline::SampleConsumer sampleConsumer() {
    if (!wav) return nullptr;
    return [this](const std::int16_t* samples, std::size_t count) { wav->write(samples, count); };
  }

  void complete(const DisplayServices& io, const ProgramState& state) {
    if (wav) wav->commit();
    if (midi) {
      if (const auto bytes = encodeMidi(state.scoreTable)) {
        writeBytes(*midi, *bytes);
      } else {
        std::cerr << "cantorivelle: no note was fixed, so no MIDI file was written to " << midi->path() << '\n';
      }
    }
    if (musicXml) {
      if (const auto text = encodeMusicXml(state.scoreTable)) {
        writeBytes(*musicXml, std::vector<std::uint8_t>(text->begin(), text->end()));
      } else {
        std::cerr << "cantorivelle: no note was fixed, so no MusicXML file was written to " << musicXml->path() << '\n';
      }
    }
    if (screenshot && io.finalScreen()) {
      const ScreenSnapshot& screen = *io.finalScreen();
      std::optional<ConsoleFont> font;
      if (screen.mode == DisplayMode::text) font = ConsoleFont::load(fontPath);
      const ScreenImage image = renderScreen(screen, font ? &*font : nullptr);
      writePng(*screenshot, image.width, image.height, image.pixels.data());
    }
  }
};

// Runs the program until it ends; returns its exit status.
int runToEnd(ProgramState& state, DisplayServices& io) {
  try {
    runProgram(state, io);
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  return 0;
}

// Ctrl+C or a kill from the terminal ends the program as the end of its
// input does, so that its outputs are completed: standard input becomes
// /dev/null, and the read waiting on it (or the next one) finds its end.
void endInputOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = [](int) {
    const int empty = open("/dev/null", O_RDONLY);  // all three are safe in a signal handler
    dup2(empty, STDIN_FILENO);
    close(empty);
  };
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int runHeadless(const RunOptions& options) {
  std::ios::sync_with_stdio(false);
  endInputOnInterrupt();
  RunOutputs outputs(options);
  SimHost host(&std::cin);
  host.onSamples(outputs.sampleConsumer());
  DisplayServices io(host);
  io.keepFinalScreen(outputs.screenshot != nullptr);
  ProgramState state;
  const int status = runToEnd(state, io);
  host.flushSamples();
  outputs.complete(io, state);
  return status;
}

int runInWindow(const RunOptions& options) {
  const ConsoleFont font = ConsoleFont::load(options.fontPath);
  RunOutputs outputs(options);
  std::unique_ptr<WindowHost> host;
  try {
    host = openWindowHost(font);
  } catch (const NoDisplayError& error) {
    // What to do instead, plainly, then the PC's report for a machine without its display.
    std::cerr << "cantorivelle: no display to open a window on; --headless runs without one\n"
              << "Appel de fonction interdit\n"
              << "dans enterGraphicsMode: aucun affichage (" << error.what() << ")\n";
    return kIllegalFunctionCallStatus;
  }
  host->onSamples(outputs.sampleConsumer());
  DisplayServices io(*host);
  io.keepFinalScreen(outputs.screenshot != nullptr);
  host->attach(io);
  ProgramState state;
  const int status = runToEnd(state, io);
  host->closeAudio();
  host.reset();
  outputs.complete(io, state);
  return status;
}

}  // namespace

int programMain(int argc, const char* const* argv) {
  const ParsedCommandLine parsed = parseCommandLine(argc, argv);
  if (!parsed.options) return parsed.exitStatus;
  try {
    if (parsed.options->headless) return runHeadless(*parsed.options);
    return runInWindow(*parsed.options);
  } catch (const std::exception& error) {
    std::cerr << "cantorivelle: " << error.what() << '\n';
    return kFailureStatus;
  }
}

}  // namespace cantorivelle
