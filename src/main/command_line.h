#pragma once
// The command line: options for the simulated machine and for keeping what
// a run produced. With none, the program runs in its window as it always did.
#include <optional>
#include <string>
#include <vector>

namespace cantorivelle {

// The files a run may keep; each has its option in kOutputOptions.
enum class OutputKind { wav, screenshot, midi, musicXml };

struct OutputOption {
  OutputKind kind;
  const char* name;  // "--wav"
  const char* help;
};

inline constexpr OutputOption kOutputOptions[] = {
    {OutputKind::wav, "--wav", "Keep what the speaker plays as a 48000 Hz mono WAV file"},
    {OutputKind::screenshot, "--screenshot", "Keep the last screen of the run as a PNG file"},
    {OutputKind::midi, "--midi", "Keep the melody as a Standard MIDI File when the program ends"},
    {OutputKind::musicXml, "--musicxml", "Keep the melody as a MusicXML score when the program ends"},
};

// One output asked for on the command line; "-" is standard output.
struct OutputRequest {
  OutputKind kind;
  std::string option;
  std::string path;
};

struct RunOptions {
  bool headless = false;
  std::vector<OutputRequest> outputs;  // in the order of kOutputOptions
  std::optional<std::string> fontPath;  // none: the default font, read only when needed
  std::string openPath;                 // a MIDI file whose melody is typed back; empty: none
  bool continueLast = false;            // --continue: the newest kept melody is typed back
  std::optional<int> noteLimit;         // --notes: only the first notes of that melody
  std::optional<bool> keepMelody;       // --keep, --no-keep; none: kept in the window only
  bool integerScaling = false;          // the window's picture by whole multiples only

  bool keepsMelody() const { return keepMelody.value_or(!headless); }

  const OutputRequest* output(OutputKind kind) const {
    for (const OutputRequest& request : outputs) {
      if (request.kind == kind) return &request;
    }
    return nullptr;
  }
};

inline constexpr int kUsageStatus = 2;

// The options, or the exit status when the command line is already answered
// (--help, --version: 0) or wrong (usage on standard error: 2).
struct ParsedCommandLine {
  std::optional<RunOptions> options;
  int exitStatus = 0;
};

ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

}  // namespace cantorivelle
