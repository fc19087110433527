#pragma once
// Reading the program's input files so that none can exhaust the machine:
// only regular files (a FIFO or a device is refused at once, without
// blocking), and only up to a size that such a file could have.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace cantorivelle {

// What is wrong with an input file, without the file's name.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kMebibyte = 1 << 20;

// Why a file of `bytes` is refused by a limit of `maxBytes` ("it is larger
// than 1 MiB"), the words readBoundedFile's InputError gives.
std::string tooLargeReason(std::size_t maxBytes);

// The whole file. Throws InputError: it cannot be opened (the system's
// reason), it is not a regular file, or it is larger than `maxBytes`.
std::vector<std::uint8_t> readBoundedFile(const std::string& path, std::size_t maxBytes);

// `bytes` themselves, or, when they begin as a gzip stream, what that
// stream holds. Throws InputError: the stream is broken or truncated, or it
// would decompress to more than `maxBytes`.
std::vector<std::uint8_t> gunzipIfCompressed(const std::vector<std::uint8_t>& bytes, std::size_t maxBytes);

}  // namespace cantorivelle
