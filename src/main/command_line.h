#pragma once
// The command line: options for the simulated machine and for keeping what
// a run produced. With none, the program runs in its window as it always did.
#include <optional>
#include <stdexcept>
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
  std::optional<std::string> fontPath;  // none: the built-in font
  std::string openPath;                 // a MIDI file whose melody is typed back; empty: none
  bool continueLast = false;            // --continue: the newest kept melody is typed back
  std::optional<int> noteLimit;         // --notes: only the first notes of that melody
  std::optional<bool> keepMelody;       // --keep, --no-keep; none: kept in the window only
  bool integerScaling = false;          // the window's picture by whole multiples only
  bool describe = false;                // the run told in French on standard output
  std::string midiInPath;               // a raw MIDI device whose keys write notes; empty: none

  bool keepsMelody() const { return keepMelody.value_or(!headless); }
};

inline constexpr int kUsageStatus = 2;

// A command line that asks for what cannot be had: what() says what is
// wrong. A run given it exits with kUsageStatus.
class UsageError : public std::runtime_error {
 public:
  // `usage` is the help text to show after the message, when it helps.
  explicit UsageError(const std::string& what, std::string usage = {})
      : std::runtime_error(what), usage_(std::move(usage)) {}
  const std::string& usage() const { return usage_; }

 private:
  std::string usage_;
};

// --describe with `option`, an output that writes into standard output as well.
UsageError transcriptSharesStandardOutput(const std::string& option);

// The run's options; none when the command line is answered already
// (--help, --version: the answer is on standard output). Throws UsageError,
// with the usage, when it is wrong.
std::optional<RunOptions> parseCommandLine(int argc, const char* const* argv);

}  // namespace cantorivelle
