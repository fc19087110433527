// The kept-melodies folder: where it is, how runs name their files, which
// one --continue takes; and the options that keep, continue and open.
#include "files/kept_melodies.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "files/output_file.h"
#include "support.h"

namespace cantorivelle {
namespace {

namespace fs = std::filesystem;
using testing::programPath;
using testing::runCommand;

// Sets an environment variable for one scope, or unsets it.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedVariable() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

void touch(const fs::path& path, int ageSeconds = 0) {
  std::ofstream(path) << "x";
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
}

TEST(KeptMelodies, TheFolderFollowsXdgDataHomeOrTheHomeFolder) {
  ScopedVariable home("HOME", "/home/ada");
  struct Case {
    const char* xdgDataHome;
    const char* folder;
  } cases[] = {
      {"/data", "/data/cantorivelle/melodies"},
      {nullptr, "/home/ada/.local/share/cantorivelle/melodies"},
      {"", "/home/ada/.local/share/cantorivelle/melodies"},
      {"relative/data", "/home/ada/.local/share/cantorivelle/melodies"},  // ignored, as the XDG rules say
  };
  for (const Case& c : cases) {
    ScopedVariable data("XDG_DATA_HOME", c.xdgDataHome);
    EXPECT_EQ(keptMelodiesFolder(), fs::path(c.folder)) << (c.xdgDataHome ? c.xdgDataHome : "(unset)");
  }
}

TEST(KeptMelodies, ARunIsNamedByItsStartTimeAndNeverTakesAnotherName) {
  {
    ScopedVariable zone("TZ", "UTC");
    tzset();
    EXPECT_EQ(keptMelodyStem(1798103702), "2026-12-24-091502");
  }
  tzset();
  const fs::path folder = testing::freshFolder("kept-names");
  EXPECT_EQ(freshKeptMelodyPath(folder, "2026-12-24-091502"), folder / "2026-12-24-091502.mid");
  touch(folder / "2026-12-24-091502.mid");
  EXPECT_EQ(freshKeptMelodyPath(folder, "2026-12-24-091502"), folder / "2026-12-24-091502-2.mid");
  fs::create_symlink("nowhere", folder / "2026-12-24-091502-2.mid");  // a dangling link is taken too
  EXPECT_EQ(freshKeptMelodyPath(folder, "2026-12-24-091502"), folder / "2026-12-24-091502-3.mid");
  // A folder replaced by a file meanwhile: the first name comes back at once, for its write to fail.
  touch(folder / "now-a-file");
  EXPECT_EQ(freshKeptMelodyPath(folder / "now-a-file", "2026-12-24-091502"),
            folder / "now-a-file" / "2026-12-24-091502.mid");
}

// Two runs that start in the same second pick the same free name; the file
// placed second must not replace the first run's melody.
TEST(KeptMelodies, ANewFileNeverReplacesOneMadeAfterItsNameWasFound) {
  const fs::path folder = testing::freshFolder("kept-race");
  const fs::path path = folder / "2026-12-24-091502.mid";
  OutputFile file(path.string());
  file.open();
  file.stage({'n', 'e', 'w'});
  file.flush();
  touch(path);  // the other run's melody, made meanwhile
  EXPECT_THROW(file.place(Placing::asNewFileOnly), OutputNameTaken);
  std::ifstream kept(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "x");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no file left beside it";
}

TEST(KeptMelodies, ContinueTakesTheMelodyWrittenLast) {
  const fs::path folder = testing::freshFolder("kept-newest");
  EXPECT_EQ(newestKeptMelody(folder), std::nullopt);
  EXPECT_EQ(newestKeptMelody(folder / "missing"), std::nullopt);
  touch(folder / "2026-12-24-091502.mid", 100);
  touch(folder / "2026-12-24-091502-2.mid", 50);  // a later run in the same second, by name before it
  touch(folder / "2026-12-23-080000.mid", 10);    // an older melody continued, so written since
  touch(folder / "notes.txt");
  touch(folder / ".2026-12-24-100000.mid.tmp");
  fs::create_directory(folder / "2026-12-25-000000.mid");
  EXPECT_EQ(newestKeptMelody(folder), folder / "2026-12-23-080000.mid");
}

TEST(KeptMelodies, AFolderThatCannotBeMadeOrWrittenIsRefusedWithTheReason) {
  const fs::path folder = testing::freshFolder("kept-prepare");
  prepareKeptMelodiesFolder(folder / "a" / "b");
  EXPECT_TRUE(fs::is_directory(folder / "a" / "b"));
  EXPECT_TRUE(fs::is_empty(folder / "a" / "b")) << "the check leaves nothing behind";
  touch(folder / "file");
  try {
    prepareKeptMelodiesFolder(folder / "file" / "melodies");
    FAIL() << "a folder under a file was made";
  } catch (const KeptMelodyError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot make " + (folder / "file" / "melodies").string() + ": Not a directory");
  }
}

// The program run headless with its own data folder.
struct HeadlessRun {
  fs::path data;
  fs::path kept() const { return data / "cantorivelle" / "melodies"; }
  testing::CommandResult operator()(const std::string& options, const std::string& keys) const {
    return runCommand("XDG_DATA_HOME='" + data.string() + "' " + programPath() + " --headless " + options, keys);
  }
  std::vector<fs::path> keptFiles() const {
    std::vector<fs::path> files;
    if (fs::exists(kept())) {
      for (const auto& entry : fs::directory_iterator(kept())) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }
};

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(KeptMelodies, AHeadlessRunKeepsOnlyWithKeep) {
  const fs::path folder = testing::freshFolder("kept-headless");
  const HeadlessRun run{folder / "data"};
  EXPECT_EQ(run("--midi '" + (folder / "expected.mid").string() + "'", "22b n88 s").status, 0);
  EXPECT_EQ(run("", "22b n88 s").status, 0);
  EXPECT_EQ(run("--no-keep", "22b n88 s").status, 0);
  EXPECT_FALSE(fs::exists(run.data)) << "kept without --keep";
  const auto kept = run("--keep", "22b n88 s");
  ASSERT_EQ(kept.status, 0) << kept.err;
  const std::vector<fs::path> files = run.keptFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(bytesOf(files[0]), bytesOf(folder / "expected.mid"));
  EXPECT_EQ(kept.err, "cantorivelle: the melody is kept in " + files[0].string() + "\n");
  EXPECT_EQ(run("--keep", "22q").err, "") << "a run without a fixed note says nothing";
  EXPECT_EQ(run.keptFiles().size(), 1u) << "and keeps nothing";
  EXPECT_EQ(run("--keep --no-keep", "q").status, 2);
}

TEST(KeptMelodies, ContinueReopensTheNewestAndKeepsItsOwnFile) {
  const fs::path folder = testing::freshFolder("kept-continue");
  const HeadlessRun run{folder / "data"};
  const auto nothing = run("--continue --keep", "2 s");
  EXPECT_EQ(nothing.status, 1);
  EXPECT_EQ(nothing.err, "cantorivelle: --continue: no melody is kept in " + run.kept().string() + " yet\n");
  EXPECT_FALSE(fs::exists(run.data)) << "nothing touched";

  const auto first = run("--keep", "22b n88 s");
  ASSERT_EQ(first.status, 0);
  const auto continued = run("--continue --keep --midi '" + (folder / "longer.mid").string() + "'", "2 s");
  ASSERT_EQ(continued.status, 0) << continued.err;
  ASSERT_EQ(run("--midi '" + (folder / "expected.mid").string() + "'", "22b n88 2 s").status, 0);
  EXPECT_EQ(bytesOf(folder / "longer.mid"), bytesOf(folder / "expected.mid"));
  std::vector<fs::path> files = run.keptFiles();
  ASSERT_EQ(files.size(), 2u) << "the continued run keeps its own file";
  if (first.err.find(files[0].string()) == std::string::npos) std::swap(files[0], files[1]);
  EXPECT_EQ(first.err, "cantorivelle: the melody is kept in " + files[0].string() + "\n");
  EXPECT_EQ(continued.err, "cantorivelle: the melody is kept in " + files[1].string() + "\n");
  EXPECT_EQ(bytesOf(files[1]), bytesOf(folder / "expected.mid"));

  // The newest is now the continued run's file; --notes takes its first notes.
  ASSERT_EQ(run("--continue --midi '" + (folder / "again.mid").string() + "'", "q").status, 0);
  EXPECT_EQ(bytesOf(folder / "again.mid"), bytesOf(folder / "expected.mid"));
  ASSERT_EQ(run("--continue --notes 2 --midi '" + (folder / "two.mid").string() + "'", "q").status, 0);
  ASSERT_EQ(run("--midi '" + (folder / "expected-two.mid").string() + "'", "22b n88 q").status, 0);
  EXPECT_EQ(bytesOf(folder / "two.mid"), bytesOf(folder / "expected-two.mid"));
  EXPECT_EQ(run("--continue --open '" + files[0].string() + "'", "q").status, 2);
}

TEST(KeptMelodies, AWriteThatFailsMidRunKeepsTheNotesBeforeItAndTheRunGoesOn) {
  const fs::path folder = testing::freshFolder("kept-file-size-limit");
  const HeadlessRun run{folder / "data"};
  // Quarters and eighths in turn: a tempo change at each note, so that the
  // file outgrows a limit of a few blocks well before the end.
  const auto limited = runCommand("ulimit -f 1; XDG_DATA_HOME='" + run.data.string() + "' " + programPath() +
                                      " --headless --keep",
                                  testing::repeat("n c ", 50) + "s");
  EXPECT_EQ(limited.status, 0) << limited.err;
  const std::vector<fs::path> files = run.keptFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string kept = "the melody is kept in " + files[0].string() + " only up to its note ";
  const std::size_t at = limited.err.rfind(kept);
  ASSERT_NE(at, std::string::npos) << limited.err;
  const int notes = std::stoi(limited.err.substr(at + kept.size()));
  ASSERT_TRUE(notes >= 2 && notes < 100) << limited.err;
  const std::string line = kept + std::to_string(notes) + "\n";
  EXPECT_EQ(limited.err, "cantorivelle: warning: cannot write " + files[0].string() + ": File too large; " + line +
                             "cantorivelle: " + line);
  const std::string firstNotes = testing::repeat("n c ", notes / 2) + (notes % 2 ? "n " : "");
  ASSERT_EQ(run("--midi '" + (folder / "expected.mid").string() + "'", firstNotes + "q").status, 0);
  EXPECT_EQ(bytesOf(files[0]), bytesOf(folder / "expected.mid"));
}

TEST(KeptMelodies, AFileAloneOnTheCommandLineIsOpened) {
  const fs::path folder = testing::freshFolder("kept-lone-file");
  const HeadlessRun run{folder / "data"};
  const std::string song = (folder / "song.mid").string();
  ASSERT_EQ(run("--midi '" + song + "'", "22b n88 s").status, 0);
  ASSERT_EQ(run("'" + song + "' --midi '" + (folder / "lone.mid").string() + "'", "s").status, 0);
  ASSERT_EQ(run("--open '" + song + "' --midi '" + (folder / "open.mid").string() + "'", "s").status, 0);
  EXPECT_EQ(bytesOf(folder / "lone.mid"), bytesOf(song));
  EXPECT_EQ(bytesOf(folder / "open.mid"), bytesOf(song));
  ASSERT_EQ(run("--notes 1 '" + song + "' --midi '" + (folder / "one.mid").string() + "'", "q").status, 0);
  ASSERT_EQ(run("--midi '" + (folder / "expected-one.mid").string() + "'", "22b q").status, 0);
  EXPECT_EQ(bytesOf(folder / "one.mid"), bytesOf(folder / "expected-one.mid"));
  const auto missing = run("'" + (folder / "missing.mid").string() + "'", "q");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("missing.mid"), std::string::npos) << missing.err;
  EXPECT_EQ(run("--open '" + song + "' '" + song + "'", "q").status, 2);
  EXPECT_EQ(run("--notes 1", "q").status, 2) << "--notes without a melody to reopen";
}

TEST(KeptMelodies, WithoutADisplayOneLineAndStatus5) {
  const fs::path folder = testing::freshFolder("kept-no-display");
  const auto result = runCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_DATA_HOME='" +
                                 (folder / "data").string() + "' " + programPath() + " </dev/null");
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(result.err, "cantorivelle: no display to open a window on; --headless runs without one\n");
  EXPECT_FALSE(fs::exists(folder / "data")) << "the data folder was touched";
}

}  // namespace
}  // namespace cantorivelle
