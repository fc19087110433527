#include "files/melody_file.h"

#include "files/bounded_file.h"
#include "formats/melody_typing.h"

namespace cantorivelle {
namespace {

constexpr std::size_t kMaxMelodyFileBytes = kMebibyte;  // a full score takes under 2 KB

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
  throw MelodyFileError("--open " + path + ": " + reason);
}

}  // namespace

std::vector<std::string> keysOfMelodyFile(const std::string& path, std::optional<int> noteLimit) {
  if (path == "-") fail(path, "standard input carries the keys, so the melody must come from a file");
  std::vector<std::uint8_t> bytes;
  try {
    bytes = readBoundedFile(path, kMaxMelodyFileBytes);
  } catch (const InputError& error) {
    fail(path, error.what());
  }
  const auto typed = typeMelodyFile(bytes, noteLimit);
  if (const auto* refusal = std::get_if<MelodyRefusal>(&typed)) fail(path, refusal->reason);
  return std::get<TypedMelody>(typed).keys;
}

}  // namespace cantorivelle
