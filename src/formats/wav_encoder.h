#pragma once
// 16-bit mono PCM as a WAV file, encoded as the samples come, into a byte
// sink: a file written as it is made, or memory (for a pipe, which cannot
// seek back to the header, or a page with no file system). Both give the
// same bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sf_private_tag;

namespace cantorivelle {

// Where the encoded bytes go. Writes may seek back (to the header).
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual std::int64_t length() = 0;
  virtual std::int64_t seek(std::int64_t offset, int whence) = 0;
  virtual std::int64_t read(void* data, std::int64_t count) = 0;
  virtual std::int64_t write(const void* data, std::int64_t count) = 0;
  virtual std::int64_t tell() = 0;
  // The system's reason for the first failed write, or 0.
  virtual int error() const { return 0; }
};

class MemorySink final : public ByteSink {
 public:
  std::int64_t length() override { return static_cast<std::int64_t>(bytes_.size()); }
  std::int64_t seek(std::int64_t offset, int whence) override;
  std::int64_t read(void* data, std::int64_t count) override;
  std::int64_t write(const void* data, std::int64_t count) override;
  std::int64_t tell() override { return position_; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::int64_t position_ = 0;
};

// A file descriptor that can seek: a regular file.
class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  std::int64_t length() override;
  std::int64_t seek(std::int64_t offset, int whence) override;
  std::int64_t read(void* data, std::int64_t count) override;
  std::int64_t write(const void* data, std::int64_t count) override;
  std::int64_t tell() override;
  int error() const override { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

class WavEncoder {
 public:
  // Writes the header. Throws std::runtime_error when the sink refuses it.
  WavEncoder(ByteSink& sink, std::uint32_t rateHz);
  ~WavEncoder();
  WavEncoder(const WavEncoder&) = delete;
  WavEncoder& operator=(const WavEncoder&) = delete;

  // Never throws: after a failure further samples are dropped, and
  // finish() reports it.
  void write(const std::int16_t* samples, std::size_t count);
  // Completes the header. Returns an empty string, or what went wrong.
  std::string finish();
  std::uint64_t samplesWritten() const { return written_; }
  bool failed() const { return !failure_.empty(); }

 private:
  void flushBuffer();
  void noteFailure();

  ByteSink& sink_;
  sf_private_tag* sound_ = nullptr;
  std::uint64_t written_ = 0;
  std::vector<std::int16_t> buffer_;  // gathers samples into large writes
  std::string failure_;
};

}  // namespace cantorivelle
