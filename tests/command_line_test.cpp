/*
 * Runs the built program through shell commands and checks its exit status, its output and the
 * files it leaves. Tests that write files work in a folder of their own and end by counting its
 * entries, so a stray file fails them. The expected staff picture is computed here, pixel by
 * pixel, from literal coordinates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "support.h"

namespace cantorivelle {
namespace {

using testing::programPath;
using testing::runCommand;

// Counts direct entries, subfolders included; the default-constructed iterator is the end of the
// walk.
std::size_t filesIn(const std::string& folder) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(CommandLine, AHeadlessRunWithoutKeysShowsTheStavesAndTheFirstNoteBoxOnly) {
  const std::string folder = testing::freshFolder("staves");
  const auto result = runCommand(programPath() + " --headless --screenshot '" + folder + "/s.png'");
  EXPECT_EQ(result.status, 0) << result.err;
  const ScreenImage image = testing::readPng(folder + "/s.png");
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  std::map<int, std::uint32_t> lines;  // the staff lines: green upper, yellow lower staves
  for (int system = 0; system < 3; ++system) {
    for (int line = 0; line < 5; ++line) {
      lines[50 + 140 * system + 10 * line] = 0x00AA00;
      lines[110 + 140 * system + 10 * line] = 0xFFFF55;
    }
  }
  // The map is keyed by y, so two lines on one row would merge and leave fewer than 30.
  ASSERT_EQ(lines.size(), 30u);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool box = x >= 15 && x <= 25 && y >= 40 && y <= 50;  // the editor's filled box
      // The box is tested before the lines because they overlap: its last row, y = 50, is also the
      // first staff line, and white must win there.
      const std::uint32_t expected = box ? 0xFFFFFF : lines.count(y) ? lines[y] : 0;
      ASSERT_EQ(image.pixels[y * 640 + x], expected) << "pixel " << x << ", " << y;
    }
  }
  EXPECT_EQ(filesIn(folder), 1u) << "no temporary file is left behind";
}

TEST(CommandLine, WrongOptionsPrintUsageAndExit2) {
  // Some entries pair --describe, which itself writes to standard output, with a file sent there
  // too, spelled -, /dev/stdout or //dev/./stdout.
  for (const char* options : {"--bogus", "--wav", "--headless extra more", "--screenshot", "--describe --midi -",
                              "--headless --describe --wav /dev/stdout --midi x.mid", "--headless --describe --midi //dev/./stdout",
                              "--headless --midi-in /dev/null",
                              "--midi-in ''"}) {
    const auto result = runCommand(programPath() + " " + options);
    EXPECT_EQ(result.status, 2) << options;
    EXPECT_NE(result.err.find("Usage:"), std::string::npos) << options;
  }
  // Help and version were asked for, so they exit 0 and print to standard output, unlike the usage
  // text above, which goes to standard error.
  const auto help = runCommand(programPath() + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  const auto version = runCommand(programPath() + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("cantorivelle"), std::string::npos);
}

TEST(CommandLine, AnUnwritableOutputNamesThePathAndLeavesNoFile) {
  const std::string folder = testing::freshFolder("unwritable");
  for (const std::string option : {"--wav", "--screenshot", "--midi"}) {
    // The parent folder does not exist, so the system's own reason must follow the path; the
    // second command names an existing folder as the output instead.
    const std::string path = folder + "/missing/out.file";
    const auto result = runCommand(programPath() + " --headless " + option + " '" + path + "'");
    EXPECT_EQ(result.status, 1) << option;
    EXPECT_NE(result.err.find("cannot write " + path), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("No such file or directory"), std::string::npos) << result.err;
    const auto intoFolder = runCommand(programPath() + " --headless " + option + " '" + folder + "'");
    EXPECT_EQ(intoFolder.status, 1);
    EXPECT_NE(intoFolder.err.find("is a folder"), std::string::npos) << intoFolder.err;
  }
  // Zero also shows that the missing parent folder was not created.
  EXPECT_EQ(filesIn(folder), 0u);
}

TEST(CommandLine, NoFixedNoteWritesNoMidiFileAndSaysSo) {
  const std::string folder = testing::freshFolder("no-midi");
  // The keys move the box twice and quit without a space, so the melody stays empty; that is a
  // notice, not an error, and the status is 0.
  const auto result = runCommand(programPath() + " --headless --midi '" + folder + "/m.mid'", "22q");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("no note was fixed"), std::string::npos) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << "one line";
  EXPECT_EQ(filesIn(folder), 0u);
}

TEST(CommandLine, AnInterruptedHeadlessRunEndsCleanlyWithItsOutputs) {
  const std::string folder = testing::freshFolder("interrupted");
  // The program waits for keys from a pipe that stays open, then gets SIGINT.
  const std::string keys = folder + "/keys";
  const std::string awaitWaiting =
      std::string("/usr/bin/python3 '") + CANTORIVELLE_TEST_SCRIPTS + "/await_process.py' $pid --catches INT --blocked-on-input";
  // Opening a named pipe for reading waits for a writer, which descriptor 3 provides; held open,
  // it also keeps the program from seeing the end of its input. The signal is sent only once the
  // script has found the process waiting, and the last wait passes on the program's status.
  const auto result = runCommand("mkfifo '" + keys + "' && { " + programPath() + " --headless --screenshot '" + folder +
                                 "/s.png' <'" + keys + "' & pid=$!; exec 3>'" + keys + "'; " + awaitWaiting +
                                 " && kill -INT $pid; wait $pid; }");
  // The pipe is an entry of the folder too, so it goes before the count that expects the
  // screenshot alone.
  std::filesystem::remove(keys);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(testing::readPng(folder + "/s.png").width, 640);
  EXPECT_EQ(filesIn(folder), 1u);
}

}  // namespace
}  // namespace cantorivelle
