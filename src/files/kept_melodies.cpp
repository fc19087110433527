#include "files/kept_melodies.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>
#include <tuple>

#include "files/file_descriptor.h"
#include "files/quoted_path.h"
#include "files/temporary_names.h"

namespace cantorivelle {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMelodyExtension = ".mid";
constexpr int kMaxRunsInOneSecond = 100000;

// HOME when it is an absolute path (a relative one would put the files
// wherever the program was started), else the password database's.
fs::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
    return entry->pw_dir;
  }
  throw KeptMelodyError("neither XDG_DATA_HOME nor HOME is set to an absolute path");
}

// An XDG base folder: the variable when it is an absolute path, else `fallback` under the home folder.
fs::path baseFolder(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  return homeFolder() / fallback;
}

// The value of XDG_MUSIC_DIR="..." on one line of user-dirs.dirs, as the
// shell that reads the file would take it (backslashes escape the next
// character); none when the line sets something else or is not of that form.
std::optional<std::string> musicDirValue(const std::string& line) {
  std::size_t at = line.find_first_not_of(" \t");
  constexpr std::string_view kName = "XDG_MUSIC_DIR";
  if (at == std::string::npos || line.compare(at, kName.size(), kName) != 0) return std::nullopt;
  at += kName.size();
  at = line.find_first_not_of(" \t", at);
  if (at == std::string::npos || line[at] != '=') return std::nullopt;
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line[at] != '"') return std::nullopt;
  std::string value;
  for (++at; at < line.size(); ++at) {
    if (line[at] == '"') return value;
    if (line[at] == '\\' && at + 1 < line.size()) ++at;
    value += line[at];
  }
  return std::nullopt;  // no closing quote
}

// The number of errno as a sentence, for a message.
std::string reasonOf(int error) { return std::strerror(error); }

// A kept melody's name read back: the run's start time and its number in
// that second (STEM.mid is the first, STEM-2.mid the second ...).
struct KeptName {
  std::int64_t startTime = std::numeric_limits<std::int64_t>::min();  // unknown: not a run's name
  long number = 0;
};

KeptName keptNameOf(const std::string& name) {
  KeptName kept;
  constexpr std::size_t kStemLength = 17;  // 2026-12-24-091502
  if (name.size() < kStemLength + 4) return kept;
  std::tm local{};
  int consumed = 0;
  if (std::sscanf(name.c_str(), "%4d-%2d-%2d-%2d%2d%2d%n", &local.tm_year, &local.tm_mon, &local.tm_mday,
                  &local.tm_hour, &local.tm_min, &local.tm_sec, &consumed) != 6 ||
      consumed != static_cast<int>(kStemLength)) {
    return kept;
  }
  const std::string rest = name.substr(kStemLength, name.size() - kStemLength - 4);
  long number = 1;
  if (!rest.empty()) {
    if (rest.size() < 2 || rest.size() > 7 || rest[0] != '-' || rest.find_first_not_of("0123456789", 1) != std::string::npos) {
      return kept;
    }
    number = std::stol(rest.substr(1));
  }
  local.tm_year -= 1900;
  local.tm_mon -= 1;
  local.tm_isdst = -1;
  const std::time_t start = std::mktime(&local);
  if (start == static_cast<std::time_t>(-1)) return kept;
  return {static_cast<std::int64_t>(start), number};
}

constexpr std::int64_t kNanoseconds = 1'000'000'000;

int writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return errno;
    if (wrote == 0) return EIO;
    done += static_cast<std::size_t>(wrote);
  }
  return 0;
}

// Gives an unnamed file a name in `folderFd`: 0, or the errno.
int linkUnnamed(int fd, int folderFd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  // Without /proc, the descriptor itself (which needs CAP_DAC_READ_SEARCH).
  return linkat(fd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

std::string nameWithNumber(const std::string& stem, int number) {
  // Appended, not "-" + std::to_string(): gcc 12 at -O3 takes that for an overlapping copy (-Wrestrict).
  std::string name = stem;
  if (number > 1) name.append("-").append(std::to_string(number));
  return name += kMelodyExtension;
}

// Creating an unnamed file leaves nothing behind; a file system without
// them is asked whether the folder could be written.
int writeCheck(const fs::path& folder) {
  if (const FileDescriptor unnamed(open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)); unnamed) return 0;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  return access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

// Why a folder could not be made when the system says only "File exists":
// a part of its path is a link to nothing, or a file.
std::string whyNotMade(const fs::path& folder, const std::error_code& error) {
  if (error.value() != EEXIST) return error.message();
  fs::path part;
  for (const fs::path& piece : folder) {
    part /= piece;
    struct stat status {};
    if (lstat(part.c_str(), &status) != 0) break;
    if (S_ISLNK(status.st_mode) && stat(part.c_str(), &status) != 0) {
      std::error_code readError;
      const fs::path target = fs::read_symlink(part, readError);
      return quotedPath(part.string()) + " is a symbolic link to " + quotedPath(target.string()) +
             ", which does not exist";
    }
    if (!S_ISDIR(status.st_mode) && !S_ISLNK(status.st_mode)) return quotedPath(part.string()) + " is not a folder";
  }
  return error.message();
}

}  // namespace

std::optional<fs::path> musicFolder() {
  fs::path home;
  fs::path config;
  try {
    home = homeFolder();
    config = baseFolder("XDG_CONFIG_HOME", ".config");
  } catch (const KeptMelodyError&) {
    return std::nullopt;
  }
  std::ifstream dirs(config / "user-dirs.dirs");
  std::optional<std::string> value;
  for (std::string line; std::getline(dirs, line);) {
    if (std::optional<std::string> set = musicDirValue(line)) value = std::move(set);  // the last one holds, as in the shell
  }
  if (!value) return std::nullopt;
  std::string music;
  if (value->starts_with("$HOME") && (value->size() == 5 || (*value)[5] == '/')) {
    music = home.string() + value->substr(5);
  } else if (value->starts_with("/")) {
    music = *value;
  } else {
    return std::nullopt;  // relative paths are not allowed there
  }
  const auto withoutSlashes = [](std::string path) {
    path = fs::path(path).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  };
  music = withoutSlashes(music);
  if (music == withoutSlashes(home.string())) return std::nullopt;
  return music;
}

fs::path keptMelodiesDataFolder() { return baseFolder("XDG_DATA_HOME", ".local/share") / "cantorivelle" / "melodies"; }

fs::path keptMelodiesFolder() {
  if (const std::optional<fs::path> music = musicFolder()) return *music / "Cantorivelle";
  return keptMelodiesDataFolder();
}

std::vector<fs::path> keptMelodiesFolders() {
  std::vector<fs::path> folders;
  if (const std::optional<fs::path> music = musicFolder()) folders.push_back(*music / "Cantorivelle");
  try {
    folders.push_back(keptMelodiesDataFolder());
  } catch (const KeptMelodyError&) {
    if (folders.empty()) throw;
  }
  return folders;
}

std::string keptMelodyStem(std::time_t startTime) {
  std::tm local{};
  localtime_r(&startTime, &local);
  char name[32];
  std::strftime(name, sizeof name, "%Y-%m-%d-%H%M%S", &local);
  return name;
}

fs::path freshKeptMelodyPath(const fs::path& folder, const std::string& stem) {
  for (int number = 1;; ++number) {
    const std::string name = nameWithNumber(stem, number);
    // A name that cannot be looked up at all (the folder was replaced or
    // closed to the user meanwhile) is given back too: the new file's write
    // then says why, where looking on would never end.
    struct stat status {};
    if (lstat((folder / name).c_str(), &status) != 0) return folder / name;
  }
}

void prepareKeptMelodiesFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw KeptMelodyError("cannot make " + quotedPath(folder.string()) + ": " + whyNotMade(folder, error));
  if (const int writeError = writeCheck(folder); writeError != 0) {
    throw KeptMelodyError("cannot write in " + quotedPath(folder.string()) + ": " + reasonOf(writeError));
  }
}

KeptMelodyList keptMelodiesNewestFirst(const std::vector<fs::path>& folders, std::time_t now) {
  using Key = std::tuple<std::int64_t, std::int64_t, long, std::string>;
  std::vector<std::pair<Key, fs::path>> found;
  KeptMelodyList list;
  const std::int64_t latest = (static_cast<std::int64_t>(now) + 1) * kNanoseconds;
  for (const fs::path& folder : folders) {
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr) {
      if (errno != ENOENT) list.unreadable.push_back("cannot read " + quotedPath(folder.string()) + ": " + reasonOf(errno));
      continue;
    }
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(entries);
      if (entry == nullptr) {
        if (errno != 0) list.unreadable.push_back("cannot read " + quotedPath(folder.string()) + ": " + reasonOf(errno));
        break;
      }
      const std::string name = entry->d_name;
      if (name.starts_with(".") || !name.ends_with(kMelodyExtension)) continue;
      struct stat status {};
      if (fstatat(dirfd(entries), name.c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode)) continue;
      const KeptName kept = keptNameOf(name);
      std::int64_t written = static_cast<std::int64_t>(status.st_mtim.tv_sec) * kNanoseconds + status.st_mtim.tv_nsec;
      if (written > latest) {
        // Dated in the future: it would be taken before every later melody.
        const bool startKnown = kept.startTime != std::numeric_limits<std::int64_t>::min() &&
                                kept.startTime <= now;
        written = startKnown ? kept.startTime * kNanoseconds : std::numeric_limits<std::int64_t>::min();
      }
      found.push_back({Key{written, kept.startTime, kept.number, name}, folder / name});
    }
    closedir(entries);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& [key, path] : found) list.newestFirst.push_back(std::move(path));
  return list;
}

KeptMelodyFile::KeptMelodyFile(const fs::path& folder, std::string stem) : folder_(folder), stem_(std::move(stem)) {
  folderFd_.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd_) throw KeptMelodyError("cannot open " + quotedPath(folder.string()) + ": " + reasonOf(errno));
}

void KeptMelodyFile::fail(int error) const {
  const fs::path shown = path_ ? *path_ : folder_ / nameWithNumber(stem_, 1);
  throw KeptMelodyError("cannot write " + quotedPath(shown.string()) + ": " + reasonOf(error));
}

// An unnamed file where the file system has them; else a hidden name,
// removed on every end the program sees. `linkedName` is set to it.
int KeptMelodyFile::openTemporary(std::string& linkedName) {
  const int unnamed = openat(folderFd_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (unnamed >= 0) return unnamed;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail(errno);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string hidden = "." + stem_ + ".mid." + randomLetters(8);
    const int fd = openat(folderFd_.get(), hidden.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      linkedName = std::move(hidden);
      temporarySlot_ = rememberTemporary(folderFd_.get(), linkedName);
      return fd;
    }
    if (errno != EEXIST) fail(errno);
  }
  fail(EEXIST);
}

void KeptMelodyFile::dropLinkedName(std::string& linkedName) {
  if (linkedName.empty()) return;
  // A hidden name that cannot be removed is left: nothing else can be done for it.
  static_cast<void>(unlinkat(folderFd_.get(), linkedName.c_str(), 0));
  forgetTemporary(temporarySlot_);
  temporarySlot_ = -1;
  linkedName.clear();
}

bool KeptMelodyFile::holdsOwnFile(const std::string& name) const {
  struct stat status {};
  return fstatat(folderFd_.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
         status.st_dev == device_ && status.st_ino == inode_;
}

// Puts the file at `linkedName` in place of this run's own file; false,
// with nothing changed, when the name no longer holds that file. The names
// are exchanged first and the old one checked after, so that nothing made
// at the name meanwhile is ever replaced.
bool KeptMelodyFile::replaceOwnFile(std::string& linkedName) {
  // Between the two exchanges the hidden name may hold another's file: no
  // ending signal may remove it as a temporary of ours then.
  forgetTemporary(temporarySlot_);
  temporarySlot_ = -1;
  if (renameat2(folderFd_.get(), linkedName.c_str(), folderFd_.get(), name_.c_str(), RENAME_EXCHANGE) == 0) {
    const bool own = holdsOwnFile(linkedName);
    // Another file had the name: it gets it back. Should that fail, the
    // hidden name keeps it, and is never removed.
    if (!own && renameat2(folderFd_.get(), linkedName.c_str(), folderFd_.get(), name_.c_str(), RENAME_EXCHANGE) != 0) {
      const int error = errno;
      linkedName.clear();
      fail(error);
    }
    temporarySlot_ = rememberTemporary(folderFd_.get(), linkedName);
    return own;
  }
  temporarySlot_ = rememberTemporary(folderFd_.get(), linkedName);
  if (errno == ENOENT) return false;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) fail(errno);
  // A file system without exchange: the check and the rename are two steps.
  // The file this run holds open cannot give its inode to another meanwhile.
  if (!holdsOwnFile(name_)) return false;
  if (renameat(folderFd_.get(), linkedName.c_str(), folderFd_.get(), name_.c_str()) != 0) fail(errno);
  return true;
}

// The first free name of STEM.mid, STEM-2.mid ...: a link fails where a name is taken.
void KeptMelodyFile::linkAsFreshName(int temporary, const std::string& linkedName) {
  for (int number = 1; number <= kMaxRunsInOneSecond; ++number) {
    const std::string name = nameWithNumber(stem_, number);
    const int error = linkedName.empty()
                          ? linkUnnamed(temporary, folderFd_.get(), name)
                          : (linkat(folderFd_.get(), linkedName.c_str(), folderFd_.get(), name.c_str(), 0) == 0 ? 0 : errno);
    if (error == EEXIST) continue;
    if (error != 0) fail(error);
    name_ = name;
    path_ = folder_ / name;
    return;
  }
  fail(EEXIST);
}

void KeptMelodyFile::write(const std::vector<std::uint8_t>& bytes) {
  std::string linkedName;
  FileDescriptor temporary(openTemporary(linkedName));
  try {
    int error = writeAll(temporary.get(), bytes);
    if (error == 0 && fsync(temporary.get()) != 0) error = errno;
    if (error != 0) fail(error);
    bool replaced = false;
    if (path_) {
      if (linkedName.empty()) {
        // The exchange needs a name: a hidden one for the moment.
        for (int attempt = 0; attempt < 100 && linkedName.empty(); ++attempt) {
          std::string hidden = "." + stem_ + ".mid." + randomLetters(8);
          error = linkUnnamed(temporary.get(), folderFd_.get(), hidden);
          if (error == 0) {
            linkedName = std::move(hidden);
            temporarySlot_ = rememberTemporary(folderFd_.get(), linkedName);
          } else if (error != EEXIST) {
            fail(error);
          }
        }
        if (linkedName.empty()) fail(EEXIST);
      }
      replaced = replaceOwnFile(linkedName);
      // Replaced, the hidden name holds the old file now; otherwise the new one, linked below first.
      if (!replaced) linkAsFreshName(temporary.get(), linkedName);
    } else {
      linkAsFreshName(temporary.get(), linkedName);
    }
    dropLinkedName(linkedName);
  } catch (...) {
    dropLinkedName(linkedName);
    throw;
  }
  // The file this run holds keeps its inode its own, even once removed.
  // Should it not be told, the next write takes a fresh name.
  struct stat made {};
  const bool known = fstat(temporary.get(), &made) == 0;
  device_ = known ? made.st_dev : 0;
  inode_ = known ? made.st_ino : 0;
  ownFile_ = std::move(temporary);
  // The name lasts once the folder is on disk too; some file systems cannot
  // flush a folder, but a disk's failure is said.
  if (fsync(folderFd_.get()) != 0 && errno == EIO) fail(EIO);
}

}  // namespace cantorivelle
