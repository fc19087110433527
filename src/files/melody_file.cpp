/*
 * Turns a melody file into editor keys: standard input is refused first, then the bytes are read
 * up to the size limit and handed to the typing code. An input error or a refused melody leaves
 * through one helper as a MelodyFileError naming the path. A dropped opening rest only adds a
 * notice.
 */
#include "files/melody_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "files/bounded_file.h"
#include "files/quoted_path.h"
#include "formats/melody_typing.h"

namespace cantorivelle {
namespace {

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
  throw MelodyFileError("--open " + quotedPath(path) + ": " + reason);
}

// /dev/stdin, /proc/self/fd/0 or the file's own name while it is redirected
// to standard input: the same file as the keys, which it would then be read as.
bool isStandardInput(const std::string& path) {
  struct stat file {};
  struct stat input {};
  // Device and inode together identify a file however its path is spelled. When either lookup
  // fails the answer is no, so a missing path goes on to the read.
  return stat(path.c_str(), &file) == 0 && fstat(STDIN_FILENO, &input) == 0 && file.st_dev == input.st_dev &&
         file.st_ino == input.st_ino;
}

}  // namespace

std::vector<std::string> keysOfMelodyFile(const std::string& path, std::optional<int> noteLimit, std::ostream& notices) {
  if (path == "-" || isStandardInput(path)) {
    fail(path, "standard input carries the keys, so the melody must come from a file");
  }
  std::vector<std::uint8_t> bytes;
  try {
    bytes = readBoundedFile(path, kMaxMelodyFileBytes);
  } catch (const InputError& error) {
    fail(path, error.what());
  }
  const auto typed = typeMelodyFile(bytes, noteLimit);
  if (const auto* refusal = std::get_if<MelodyRefusal>(&typed)) fail(path, refusal->reason);
  const TypedMelody& melody = std::get<TypedMelody>(typed);
  if (melody.droppedRestTicks > 0) {
    const std::string rest = droppedRestText(melody);
    // The text decides the wording, not the ticks: exactly "1" takes the singular.
    notices << "cantorivelle: --open " << quotedPath(path) << ": the rest of " << rest
            << (rest == "1" ? " quarter note" : " quarter notes")
            << " before the first note is dropped: the melody starts at its first note\n";
  }
  return melody.keys;
}

}  // namespace cantorivelle
