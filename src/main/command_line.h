#pragma once
// The command line: options for the simulated machine and for keeping what
// a run produced. With none, the program runs in its window as it always did.
#include <optional>
#include <string>

#include "machine/console_font.h"

namespace cantorivelle {

struct RunOptions {
  bool headless = false;
  std::string wavPath;         // empty: not kept
  std::string screenshotPath;  // empty: not kept
  std::string midiPath;        // empty: not kept
  std::string musicXmlPath;    // empty: not kept
  std::string fontPath = kDefaultFontPath;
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
