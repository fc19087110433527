#include "formats/wav_encoder.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace cantorivelle {
namespace {

constexpr std::size_t kBufferSamples = 1 << 16;  // 128 KiB a write

ByteSink& sinkOf(void* user) { return *static_cast<ByteSink*>(user); }

SF_VIRTUAL_IO kSinkIo = {
    [](void* user) -> sf_count_t { return sinkOf(user).length(); },
    [](sf_count_t offset, int whence, void* user) -> sf_count_t { return sinkOf(user).seek(offset, whence); },
    [](void* data, sf_count_t count, void* user) -> sf_count_t { return sinkOf(user).read(data, count); },
    [](const void* data, sf_count_t count, void* user) -> sf_count_t { return sinkOf(user).write(data, count); },
    [](void* user) -> sf_count_t { return sinkOf(user).tell(); },
};

}  // namespace

std::int64_t MemorySink::seek(std::int64_t offset, int whence) {
  const std::int64_t base = whence == SEEK_CUR ? position_ : whence == SEEK_END ? length() : 0;
  if (base + offset < 0) return -1;
  position_ = base + offset;
  return position_;
}

std::int64_t MemorySink::read(void* data, std::int64_t count) {
  const std::int64_t available = std::max<std::int64_t>(0, std::min(count, length() - position_));
  std::memcpy(data, bytes_.data() + position_, static_cast<std::size_t>(available));
  position_ += available;
  return available;
}

std::int64_t MemorySink::write(const void* data, std::int64_t count) {
  const auto end = static_cast<std::size_t>(position_ + count);
  if (end > bytes_.size()) bytes_.resize(end);
  std::memcpy(bytes_.data() + position_, data, static_cast<std::size_t>(count));
  position_ += count;
  return count;
}

std::int64_t DescriptorSink::length() {
  struct stat status {};
  return fstat(fd_, &status) == 0 ? status.st_size : -1;
}

std::int64_t DescriptorSink::seek(std::int64_t offset, int whence) { return lseek(fd_, offset, whence); }

std::int64_t DescriptorSink::read(void* data, std::int64_t count) {
  const ssize_t got = ::read(fd_, data, static_cast<std::size_t>(count));
  return got < 0 ? 0 : got;
}

std::int64_t DescriptorSink::write(const void* data, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t wrote = ::write(fd_, static_cast<const char*>(data) + done, static_cast<std::size_t>(count - done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (error_ == 0) error_ = wrote < 0 ? errno : EIO;
      break;
    }
    done += wrote;
  }
  return done;
}

std::int64_t DescriptorSink::tell() { return lseek(fd_, 0, SEEK_CUR); }

WavEncoder::WavEncoder(ByteSink& sink, std::uint32_t rateHz) : sink_(sink) {
  SF_INFO format{};
  format.samplerate = static_cast<int>(rateHz);
  format.channels = 1;
  format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  sound_ = sf_open_virtual(&kSinkIo, SFM_WRITE, &format, &sink_);
  if (sound_ == nullptr) {
    const int error = sink_.error();
    throw std::runtime_error(error != 0 ? std::strerror(error) : sf_strerror(nullptr));
  }
  buffer_.reserve(kBufferSamples + 8192);
}

WavEncoder::~WavEncoder() {
  if (sound_ != nullptr) sf_close(sound_);
}

void WavEncoder::noteFailure() {
  if (!failure_.empty()) return;
  const int error = sink_.error();
  failure_ = error != 0 ? std::strerror(error) : sf_strerror(sound_);
}

void WavEncoder::write(const std::int16_t* samples, std::size_t count) {
  written_ += count;
  if (failed()) return;
  buffer_.insert(buffer_.end(), samples, samples + count);
  if (buffer_.size() >= kBufferSamples) flushBuffer();
}

void WavEncoder::flushBuffer() {
  const auto count = static_cast<sf_count_t>(buffer_.size());
  if (count > 0 && sf_write_short(sound_, buffer_.data(), count) != count) noteFailure();
  buffer_.clear();
}

std::string WavEncoder::finish() {
  if (sound_ == nullptr) return failure_;
  if (!failed()) flushBuffer();
  const int status = sf_close(sound_);
  sound_ = nullptr;
  if (failure_.empty() && sink_.error() != 0) noteFailure();
  if (failure_.empty() && status != 0) failure_ = sf_error_number(status);
  return failure_;
}

}  // namespace cantorivelle
