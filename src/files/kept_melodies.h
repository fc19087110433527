#pragma once
// The folder where each run keeps its melody as it is written: one Standard
// MIDI File a run, named by the run's start time, never replacing another.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/file_descriptor.h"

namespace cantorivelle {

// The folder cannot be found, made, read or written.
class KeptMelodyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The user's Music folder, as `xdg-user-dir MUSIC` gives it: XDG_MUSIC_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs (by default ~/.config/user-dirs.dirs), an
// absolute path or one under $HOME. None when it is unset, relative, or the
// home folder itself (which user-dirs.dirs uses to mean "none").
std::optional<std::filesystem::path> musicFolder();

// $XDG_DATA_HOME/cantorivelle/melodies, or ~/.local/share/cantorivelle/melodies
// when XDG_DATA_HOME is unset, empty or relative (as the XDG base directories
// say). Throws KeptMelodyError when there is no home folder either.
std::filesystem::path keptMelodiesDataFolder();

// Where a run keeps its melody: Cantorivelle/ in the Music folder, or the data
// folder when no Music folder is set. Throws KeptMelodyError.
std::filesystem::path keptMelodiesFolder();

// Every folder that may hold kept melodies, the one runs keep in first: the
// data folder held them before the Music folder was used.
std::vector<std::filesystem::path> keptMelodiesFolders();

// The start time as a name: "2026-12-24-091502", in local time.
std::string keptMelodyStem(std::time_t startTime);

// The first of STEM.mid, STEM-2.mid, STEM-3.mid ... that names nothing yet
// (or that cannot be looked up).
std::filesystem::path freshKeptMelodyPath(const std::filesystem::path& folder, const std::string& stem);

// Makes the folder and its parents, and checks that a file can be written
// in it. Throws KeptMelodyError with the system's reason.
void prepareKeptMelodiesFolder(const std::filesystem::path& folder);

// The melodies the folders hold, newest first: by their last modification
// (a time after `now`, which a wrong clock gave, counts as the run's start
// time its name gives), then by that start time and the run's number in that
// second (X-10 after X-9 after X-2 after X). Folders that do not exist hold
// none; one that cannot be read is named in `unreadable` with the reason.
struct KeptMelodyList {
  std::vector<std::filesystem::path> newestFirst;
  std::vector<std::string> unreadable;  // "cannot read FOLDER: REASON"
};
KeptMelodyList keptMelodiesNewestFirst(const std::vector<std::filesystem::path>& folders, std::time_t now);

// One run's kept file, which only that run writes. The first write takes a
// fresh name in the folder; each later one replaces that name, never through
// a link and never when the name no longer holds the file this run made (it
// was removed, replaced, or made a link): the melody then takes a fresh name.
// Each write is complete on disk before it is in place.
class KeptMelodyFile {
 public:
  // Opens the folder, which is the one written in from then on. Throws KeptMelodyError.
  KeptMelodyFile(const std::filesystem::path& folder, std::string stem);

  // Writes the whole melody. Throws KeptMelodyError with the system's reason;
  // the file then keeps what it held.
  void write(const std::vector<std::uint8_t>& bytes);
  // Where the melody is, once written.
  const std::optional<std::filesystem::path>& path() const { return path_; }

 private:
  int openTemporary(std::string& linkedName);
  void linkAsFreshName(int temporary, const std::string& linkedName);
  bool replaceOwnFile(std::string& linkedName);
  bool holdsOwnFile(const std::string& name) const;
  void dropLinkedName(std::string& linkedName);
  [[noreturn]] void fail(int error) const;

  std::filesystem::path folder_;
  std::string stem_;
  FileDescriptor folderFd_;
  std::optional<std::filesystem::path> path_;
  std::string name_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  FileDescriptor ownFile_;  // the file last put in place
  int temporarySlot_ = -1;
};

}  // namespace cantorivelle
