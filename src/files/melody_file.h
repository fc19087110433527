#pragma once
// --open: the melody of a MIDI file, as the keys that type it in the editor.
#include <cstddef>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cantorivelle {

// The largest melody file read: a full score takes under 2 KB.
inline constexpr std::size_t kMaxMelodyFileBytes = std::size_t{1} << 20;

// Names the file and, when the file was read, its first note that does not fit.
class MelodyFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads `path` under the input rules (a regular file of at most a mebibyte,
// never waiting on a FIFO; standard input is refused, as "-" or by any other
// name, since it carries the keys) and returns the keys that type its first
// `noteLimit` notes, or all of them. A rest before the first note is dropped
// with a one-line notice on `notices`. Throws MelodyFileError.
std::vector<std::string> keysOfMelodyFile(const std::string& path, std::optional<int> noteLimit,
                                          std::ostream& notices = std::cerr);

}  // namespace cantorivelle
