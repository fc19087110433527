#pragma once
// Helpers shared by the tests: running the program, reading what it wrote.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen_image.h"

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
Wav readWav(const std::string& path);


}  // namespace cantorivelle::testing
