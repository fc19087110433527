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

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(KeptMelodies, TheFolderFollowsXdgDataHomeOrTheHomeFolder) {
  ScopedVariable home("HOME", "/home/ada");
  ScopedVariable config("XDG_CONFIG_HOME", "/nonexistent");  // no Music folder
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

// The Music folder as xdg-user-dir gives it, read from user-dirs.dirs.
TEST(KeptMelodies, TheMusicFolderComesFromUserDirsAndTheDataFolderServesWithoutIt) {
  const fs::path home = testing::freshFolder("kept-music-home");
  ScopedVariable homeVariable("HOME", home.c_str());
  ScopedVariable config("XDG_CONFIG_HOME", nullptr);
  ScopedVariable data("XDG_DATA_HOME", "/data");
  fs::create_directories(home / ".config");
  const std::string data1 = "/data/cantorivelle/melodies";
  struct Case {
    const char* dirs;  // user-dirs.dirs; null: none
    std::string folder;
  } cases[] = {
      {nullptr, data1},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", data1},
      {"# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Music\"\n", home.string() + "/Music/Cantorivelle"},
      {"XDG_MUSIC_DIR=\"/srv/m\\\"usic/\"\n", "/srv/m\"usic/Cantorivelle"},  // an escaped quote, a trailing slash
      {"  XDG_MUSIC_DIR = \"$HOME/Old\"\nXDG_MUSIC_DIR=\"$HOME/New\"\n", home.string() + "/New/Cantorivelle"},
      {"XDG_MUSIC_DIR=\"Music\"\n", data1},      // relative: ignored
      {"XDG_MUSIC_DIR=\"$HOMEr/x\"\n", data1},   // not $HOME
      {"XDG_MUSIC_DIR=\"$HOME/\"\n", data1},     // the home folder: none
      {"XDG_MUSIC_DIR=\"$HOME\"\n", data1},
      {"XDG_MUSIC_DIR=\"/no/closing/quote\n", data1},
  };
  for (const Case& c : cases) {
    fs::remove(home / ".config" / "user-dirs.dirs");
    if (c.dirs) std::ofstream(home / ".config" / "user-dirs.dirs") << c.dirs;
    EXPECT_EQ(keptMelodiesFolder(), fs::path(c.folder)) << (c.dirs ? c.dirs : "(no file)");
    if (c.folder != data1 && fs::exists("/usr/bin/xdg-user-dir")) {
      const auto given = runCommand("/usr/bin/xdg-user-dir MUSIC");
      EXPECT_EQ(fs::path(given.out.substr(0, given.out.find_last_not_of("/\n") + 1)) / "Cantorivelle",
                fs::path(c.folder))
          << "xdg-user-dir reads " << c.dirs << " otherwise";
    }
    if (c.folder == data1) {
      EXPECT_EQ(keptMelodiesFolders(), std::vector<fs::path>{data1});
    } else {
      EXPECT_EQ(keptMelodiesFolders(), (std::vector<fs::path>{c.folder, data1})) << "both are looked in";
    }
  }
  // XDG_CONFIG_HOME holds the file when it is absolute.
  const fs::path config2 = testing::freshFolder("kept-music-config");
  std::ofstream(config2 / "user-dirs.dirs") << "XDG_MUSIC_DIR=\"/elsewhere\"\n";
  ScopedVariable absoluteConfig("XDG_CONFIG_HOME", config2.c_str());
  EXPECT_EQ(keptMelodiesFolder(), fs::path("/elsewhere/Cantorivelle"));
}

// A relative HOME is ignored as a relative XDG_DATA_HOME is: the password database's home serves.
TEST(KeptMelodies, ARelativeHomeIsIgnored) {
  ScopedVariable home("HOME", "relative/home");
  ScopedVariable data("XDG_DATA_HOME", nullptr);
  ScopedVariable config("XDG_CONFIG_HOME", "/nonexistent");
  const fs::path folder = keptMelodiesFolder();
  EXPECT_TRUE(folder.is_absolute()) << folder;
  EXPECT_EQ(folder.string().find("relative"), std::string::npos) << folder;
}

// Two runs in the same second, files removed, replaced and made links
// meanwhile: each run writes only the file it made, and says where it went.
TEST(KeptMelodies, ARunWritesOnlyTheFileItMade) {
  const fs::path folder = testing::freshFolder("kept-own-file");
  const std::string stem = "2026-12-24-091502";
  const fs::path first = folder / (stem + ".mid");
  const fs::path second = folder / (stem + "-2.mid");
  KeptMelodyFile one(folder, stem);
  KeptMelodyFile other(folder, stem);
  one.write({'1'});
  EXPECT_EQ(one.path(), first);
  one.write({'1', '1'});
  EXPECT_EQ(one.path(), first) << "its own file is replaced";
  EXPECT_EQ(bytesOf(first), "11");
  // Removed, then taken by the other run of the same second.
  fs::remove(first);
  other.write({'2'});
  EXPECT_EQ(other.path(), first);
  one.write({'1', '1', '1'});
  EXPECT_EQ(one.path(), second);
  EXPECT_EQ(bytesOf(first), "2") << "the other run's melody was replaced";
  EXPECT_EQ(bytesOf(second), "111");
  // Another file put at the name, then a link to a file of the user's.
  fs::remove(second);
  touch(second);
  one.write({'1', '1', '1', '1'});
  EXPECT_EQ(one.path(), folder / (stem + "-3.mid"));
  EXPECT_EQ(bytesOf(second), "x");
  touch(folder / "victim");
  fs::remove(folder / (stem + "-3.mid"));
  fs::create_symlink(folder / "victim", folder / (stem + "-3.mid"));
  one.write({'1', '1', '1', '1', '1'});
  EXPECT_EQ(one.path(), folder / (stem + "-4.mid"));
  EXPECT_EQ(bytesOf(folder / "victim"), "x");
  EXPECT_TRUE(fs::is_symlink(folder / (stem + "-3.mid")));
  EXPECT_EQ(bytesOf(folder / (stem + "-4.mid")), "11111");
  other.write({'2', '2'});
  EXPECT_EQ(other.path(), first);
  EXPECT_EQ(bytesOf(first), "22");
  std::size_t hidden = 0;
  for (const auto& entry : fs::directory_iterator(folder)) hidden += entry.path().filename().string().starts_with(".");
  EXPECT_EQ(hidden, 0u) << "no temporary file is left";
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

// Newest first: by the last write; a write dated in the future counts as
// its run's start; on equal times, by the run's start and number.
TEST(KeptMelodies, ContinueTakesTheMelodyWrittenLast) {
  ScopedVariable zone("TZ", "UTC");
  tzset();
  const fs::path folder = testing::freshFolder("kept-newest");
  const fs::path older = testing::freshFolder("kept-newest-older");
  const std::time_t now = std::time(nullptr);
  const fs::file_time_type base = fs::file_time_type::clock::now();
  const auto at = [&](const fs::path& path, std::time_t when) {
    touch(path);
    fs::last_write_time(path, base + std::chrono::seconds(when - now));
  };
  EXPECT_TRUE(keptMelodiesNewestFirst({folder, folder / "missing"}, now).newestFirst.empty());
  at(folder / "2026-12-24-091502.mid", now - 100);
  at(folder / "2026-12-24-091502-2.mid", now - 50);
  at(older / "2026-12-23-080000.mid", now - 10);  // written last, in the folder of older runs
  at(folder / "2099-01-01-000000.mid", now + 1000000);  // its name and its time both in the future
  const std::string startedEarlier = keptMelodyStem(now - 5000) + ".mid";
  at(folder / startedEarlier, now + 1000000);  // a future time: taken as its start
  touch(folder / "notes.txt");
  touch(folder / ".2026-12-24-100000.mid.tmp");
  fs::create_directory(folder / "2026-12-26-000000.mid");
  for (const char* name : {"2026-12-27-000000-10.mid", "2026-12-27-000000.mid", "2026-12-27-000000-9.mid",
                           "2026-12-27-000000-2.mid", "song.mid"}) {
    at(folder / name, now - 1000);
  }
  const KeptMelodyList kept = keptMelodiesNewestFirst({folder, older}, now);
  EXPECT_TRUE(kept.unreadable.empty());
  std::vector<std::string> names;
  for (const fs::path& path : kept.newestFirst) names.push_back(path.filename().string());
  const std::vector<std::string> expected = {
      "2026-12-23-080000.mid",  "2026-12-24-091502-2.mid", "2026-12-24-091502.mid",
      "2026-12-27-000000-10.mid", "2026-12-27-000000-9.mid", "2026-12-27-000000-2.mid", "2026-12-27-000000.mid",
      "song.mid",
      startedEarlier,  // its start is long past: older than every melody above
      "2099-01-01-000000.mid"};
  EXPECT_EQ(names, expected);
  // A folder that cannot be read gives the system's reason.
  touch(folder / "a-file");
  const KeptMelodyList unreadable = keptMelodiesNewestFirst({folder / "a-file"}, now);
  EXPECT_EQ(unreadable.unreadable, std::vector<std::string>{"cannot read " + (folder / "a-file").string() +
                                                            ": Not a directory"});
  tzset();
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
    // A config folder of its own, so that no Music folder of the user's is written in.
    return runCommand("XDG_CONFIG_HOME='" + data.string() + "/config' XDG_DATA_HOME='" + data.string() + "' " +
                          programPath() + " --headless " + options,
                      keys);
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

TEST(KeptMelodies, ContinueSkipsWhatCannotBeReopenedAndSaysWhy) {
  const fs::path folder = testing::freshFolder("kept-continue-skips");
  const HeadlessRun run{folder / "data"};
  ASSERT_EQ(run("--keep", "22b n88 s").status, 0);
  const fs::path good = run.keptFiles().at(0);
  fs::last_write_time(good, fs::file_time_type::clock::now() - std::chrono::hours(1));
  std::ofstream(run.kept() / "2026-12-24-100000.mid");  // empty: a run killed before its first note was whole
  std::ofstream(run.kept() / "2026-12-24-100000-2.mid") << "MThd garbage";
  const auto continued = run("--continue --midi '" + (folder / "again.mid").string() + "'", "q");
  ASSERT_EQ(continued.status, 0) << continued.err;
  EXPECT_EQ(bytesOf(folder / "again.mid"), bytesOf(good));
  const std::string skips = "cantorivelle: warning: --continue skips " + run.kept().string();
  EXPECT_EQ(continued.err.find(skips + "/2026-12-24-100000-2.mid: "), 0u) << continued.err;
  EXPECT_NE(continued.err.find("\n" + skips + "/2026-12-24-100000.mid: "), std::string::npos) << continued.err;
  EXPECT_EQ(std::count(continued.err.begin(), continued.err.end(), '\n'), 2) << continued.err;

  fs::remove(good);
  const auto none = run("--continue", "q");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("cantorivelle: --continue: none of the 2 kept melodies can be reopened\n"), std::string::npos)
      << none.err;

  // A folder that cannot be read is not an empty one.
  fs::remove_all(run.kept());
  touch(run.kept());
  const auto unreadable = run("--continue", "q");
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err, "cantorivelle: --continue: cannot read " + run.kept().string() + ": Not a directory\n");
}

// Texts of the command line: what is wrong, in the program's words.
TEST(KeptMelodies, EmptyNamesAndUnknownOptionsAreSaidPlainly) {
  const fs::path folder = testing::freshFolder("kept-texts");
  const HeadlessRun run{folder / "data"};
  const std::string usage = "\n\nUsage: cantorivelle [OPTIONS] [FILE]\nTry 'cantorivelle --help' for more information.\n";
  struct Case {
    const char* options;
    int status;
    std::string err;
  } cases[] = {
      {"--open ''", 2, "cantorivelle: --open: the file name is empty" + usage},
      {"''", 2, "cantorivelle: the file name is empty" + usage},
      {"-x.mid", 2, "cantorivelle: unknown option -x.mid (a file of that name is ./-x.mid, or given after --)" + usage},
      {"--bogus=1", 2, "cantorivelle: unknown option --bogus=1 (a file of that name is ./--bogus=1, or given after --)" + usage},
      {"a.mid b.mid", 2, "cantorivelle: one file only: b.mid is one too many" + usage},
      {"--font ''", 1, "cantorivelle: cannot use the console font '': No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const auto result = run(c.options, "q");
    EXPECT_EQ(result.status, c.status) << c.options;
    EXPECT_EQ(result.err, c.err) << c.options;
  }
  // After --, a name that begins with - is a file.
  const auto dashed = run("-- -x.mid", "q");
  EXPECT_EQ(dashed.err, "cantorivelle: --open -x.mid: No such file or directory\n");
  // A link to nothing as the melodies' folder is said to be one.
  fs::create_directories(run.data / "cantorivelle");
  fs::create_symlink("/nonexistent/melodies", run.kept());
  EXPECT_EQ(run("--keep", "2 q").err, "cantorivelle: warning: cannot make " + run.kept().string() + ": " +
                                           run.kept().string() +
                                           " is a symbolic link to /nonexistent/melodies, which does not exist; "
                                           "the melody will not be kept\n");
}

TEST(KeptMelodies, AWriteThatFailsMidRunKeepsTheNotesBeforeItAndTheRunGoesOn) {
  const fs::path folder = testing::freshFolder("kept-file-size-limit");
  const HeadlessRun run{folder / "data"};
  // Quarters and eighths in turn: a tempo change at each note, so that the
  // file outgrows a limit of a few blocks well before the end.
  // Only the program is limited, and its standard error goes through a pipe,
  // which the limit does not cut, to the file the test reads.
  const std::string status = (folder / "status").string();
  const auto limited = runCommand("{ { (ulimit -f 1; XDG_CONFIG_HOME=/nonexistent XDG_DATA_HOME='" + run.data.string() + "' exec " + programPath() +
                                      " --headless --keep 2>&1 >&3 3>&-); echo $? >'" + status +
                                      "'; } 3>&1 | cat >&2; exit $(cat '" + status + "'); }",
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
  // Tried again at each later note and at the end, each time in vain: said once.
  EXPECT_EQ(limited.err, "cantorivelle: warning: cannot write " + files[0].string() + ": File too large; " + kept +
                             std::to_string(notes) + "; keeping is tried again at each fixed note\n" +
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
  const auto result = runCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_CONFIG_HOME=/nonexistent XDG_DATA_HOME='" +
                                 (folder / "data").string() + "' " + programPath() + " </dev/null");
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(result.err, "cantorivelle: no display to open a window on; --headless runs without one\n");
  EXPECT_FALSE(fs::exists(folder / "data")) << "the data folder was touched";
}

}  // namespace
}  // namespace cantorivelle
