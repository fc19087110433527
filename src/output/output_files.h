#pragma once
// What a run keeps: a screenshot as PNG, the speaker as WAV. Each file is
// written beside its final path under a temporary name and renamed into
// place only when complete, so a failed run leaves no partial file.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct sf_private_tag;

namespace cantorivelle {

class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PendingFile {
 public:
  // Creates the temporary file; an unwritable folder throws OutputError
  // naming the path and the reason.
  explicit PendingFile(std::string path);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  int descriptor() const { return descriptor_; }
  const std::string& path() const { return path_; }
  // Flushes, closes and renames the file into place.
  void commit();
  [[noreturn]] void fail(const std::string& reason) const;

 private:
  std::string path_;
  std::string temporaryPath_;
  int descriptor_ = -1;
  bool committed_ = false;
};

// Writes the bytes and commits the file.
void writeBytes(PendingFile& file, const std::vector<std::uint8_t>& bytes);

// Writes 0xRRGGBB pixels as an 8-bit RGB PNG and commits the file.
void writePng(PendingFile& file, int width, int height, const std::uint32_t* pixels);

// Streams 16-bit mono PCM into a WAV file as it is produced.
class WavWriter {
 public:
  WavWriter(const std::string& path, std::uint32_t rateHz);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  void write(const std::int16_t* samples, std::size_t count);
  void commit();
  std::uint64_t samplesWritten() const { return written_; }

 private:
  void flushBuffer();

  PendingFile file_;
  sf_private_tag* sound_ = nullptr;
  std::uint64_t written_ = 0;
  std::vector<std::int16_t> buffer_;  // gathers samples into large writes
};

}  // namespace cantorivelle
