#include "files/kept_melodies.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <tuple>

#include "files/quoted_path.h"

namespace cantorivelle {
namespace {

constexpr const char* kMelodyExtension = ".mid";

std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
  throw KeptMelodyError("neither XDG_DATA_HOME nor HOME is set");
}

// Creating an unnamed file leaves nothing behind; a file system without
// them is asked whether the folder could be written.
int writeCheck(const std::filesystem::path& folder) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    close(fd);
    return 0;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  return access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

}  // namespace

std::filesystem::path keptMelodiesFolder() {
  std::filesystem::path data;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    data = xdg;
  } else {
    data = homeFolder() / ".local" / "share";
  }
  return data / "cantorivelle" / "melodies";
}

std::string keptMelodyStem(std::time_t startTime) {
  std::tm local{};
  localtime_r(&startTime, &local);
  char name[32];
  std::strftime(name, sizeof name, "%Y-%m-%d-%H%M%S", &local);
  return name;
}

std::filesystem::path freshKeptMelodyPath(const std::filesystem::path& folder, const std::string& stem) {
  for (int suffix = 1;; ++suffix) {
    // Appended, not "-" + std::to_string(): gcc 12 at -O3 takes that for an overlapping copy (-Wrestrict).
    std::string name = stem;
    if (suffix > 1) name.append("-").append(std::to_string(suffix));
    name += kMelodyExtension;
    // A name that cannot be looked up at all (the folder was replaced or
    // closed to the user meanwhile) is given back too: the new file's write
    // then says why, where looking on would never end.
    struct stat status {};
    if (lstat((folder / name).c_str(), &status) != 0) return folder / name;
  }
}

void prepareKeptMelodiesFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw KeptMelodyError("cannot make " + quotedPath(folder.string()) + ": " + error.message());
  if (const int writeError = writeCheck(folder); writeError != 0) {
    throw KeptMelodyError("cannot write in " + quotedPath(folder.string()) + ": " + std::strerror(writeError));
  }
}

std::optional<std::filesystem::path> newestKeptMelody(const std::filesystem::path& folder) {
  std::error_code error;
  std::optional<std::filesystem::path> newest;
  std::tuple<std::filesystem::file_time_type, std::string> newestKey;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") || !name.ends_with(kMelodyExtension) || !entry.is_regular_file(error)) continue;
    const auto key = std::make_tuple(entry.last_write_time(error), name);
    if (error) continue;
    if (!newest || key > newestKey) {
      newest = entry.path();
      newestKey = key;
    }
  }
  return newest;
}

}  // namespace cantorivelle
