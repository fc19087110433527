#pragma once
// 16-bit mono PCM as a WAV file, encoded as the samples come, into a byte
// sink: a file written as it is made, or memory (for a pipe, which cannot
// seek back to the header, or a page with no file system). Both give the
// same bytes: a 44-byte header whose two sizes are completed at the end,
// then the samples, little-endian.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "formats/format_errors.h"

namespace cantorivelle {

// Where the encoded bytes go. Both calls throw SinkError with the system's
// reason when the bytes cannot be kept.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Adds the bytes at the end.
  virtual void append(const std::uint8_t* data, std::size_t count) = 0;
  // Replaces bytes already appended, from `offset` on.
  virtual void overwrite(std::uint64_t offset, const std::uint8_t* data, std::size_t count) = 0;
};

class MemorySink final : public ByteSink {
 public:
  void append(const std::uint8_t* data, std::size_t count) override;
  void overwrite(std::uint64_t offset, const std::uint8_t* data, std::size_t count) override;
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A file descriptor that can write at an offset: a regular file, empty at
// the start.
class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  void append(const std::uint8_t* data, std::size_t count) override;
  void overwrite(std::uint64_t offset, const std::uint8_t* data, std::size_t count) override;

 private:
  int fd_;
};

class WavEncoder {
 public:
  static constexpr std::size_t kHeaderBytes = 44;

  // Holds the header back for the first write to the sink: never throws.
  WavEncoder(ByteSink& sink, std::uint32_t rateHz);

  // Never throws: the speaker calls it mid-run. After a failure further
  // samples are dropped, and finish() reports it.
  void write(const std::int16_t* samples, std::size_t count);
  // Writes what is buffered and completes the header. Throws the first
  // failure of the sink (SinkError), or EncodingError for a sound too long
  // for the format's 32-bit sizes.
  void finish();
  std::uint64_t samplesWritten() const { return written_; }
  bool failed() const { return failure_ != nullptr; }

 private:
  void flushBuffer();

  ByteSink& sink_;
  std::uint64_t written_ = 0;
  std::uint64_t sinkBytes_ = 0;          // header and samples that reached the sink
  std::vector<std::uint8_t> buffer_;     // gathers samples into large writes
  std::exception_ptr failure_;
};

}  // namespace cantorivelle
