#pragma once
// Helpers shared by the tests: running the program, reading what it wrote.
#include <cstdint>
#include <string>
#include <vector>

#include "machine/host.h"
#include "stub_host.h"
#include "machine/screen_image.h"
#include "machine/text_display.h"

namespace cantorivelle::testing {

struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a shell command, feeding `input` to its standard input.
CommandResult runCommand(const std::string& command, const std::string& input = "");
// The program binary, quoted for the shell.
std::string programPath();
// A fresh, empty folder for one test's files.
std::string freshFolder(const std::string& name);

ScreenImage readPng(const std::string& path);

struct Wav {
  int rateHz = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;
};
// Reads a 16-bit PCM WAV with libsndfile; throws on any other file.
Wav readWav(const std::string& path);
// The bytes libsndfile writes for `samples` as a 16-bit mono WAV at `path`.
std::vector<std::uint8_t> referenceWav(const std::string& path, const std::vector<std::int16_t>& samples, int rateHz);

// `keys` written `times` times over.
std::string repeat(const std::string& keys, int times);
// A text row's characters, without its trailing blanks.
std::string rowText(const TextDisplay::Cells& cells, int row);
inline std::string rowText(const TextDisplay& display, int row) { return rowText(display.cells(), row); }

}  // namespace cantorivelle::testing
