/*
 * Turns 16-bit samples into a WAV byte stream, passed to a sink in blocks of at most 32 KiB. The
 * constructor puts a header with zero sizes at the front of the buffer, write() adds samples and
 * flushes whenever the buffer is full, and finish() sends the rest, then patches the two sizes in
 * place. A sink's exception is held in failure_ until finish() rethrows it, so finish() has to
 * come last.
 */
#include "formats/wav_encoder.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace cantorivelle {
namespace {

constexpr std::size_t kBufferBytes = 1 << 15;  // 32 KiB a write
constexpr std::uint16_t kPcmFormat = 1;
constexpr std::uint16_t kChannels = 1;
constexpr std::uint16_t kBytesPerSample = 2;
constexpr std::uint32_t kRiffSizeOffset = 4;
constexpr std::uint32_t kDataSizeOffset = 40;
// The RIFF size counts the header after its first 8 bytes, then the data.
constexpr std::uint32_t kRiffOverhead = WavEncoder::kHeaderBytes - 8;
// The largest data size whose RIFF size still fits 32 bits: 4294967295 - 36 = 4294967259.
constexpr std::uint64_t kMostDataBytes = std::numeric_limits<std::uint32_t>::max() - kRiffOverhead;

// Lowest byte first: 44100 (0xAC44) in two bytes becomes 44 AC.
void putLittleEndian(std::uint8_t* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::array<std::uint8_t, WavEncoder::kHeaderBytes> headerFor(std::uint32_t rateHz, std::uint32_t dataBytes) {
  std::array<std::uint8_t, WavEncoder::kHeaderBytes> header{};
  auto text = [&](std::size_t at, const char (&tag)[5]) { std::memcpy(header.data() + at, tag, 4); };
  auto number = [&](std::size_t at, std::uint32_t value, int bytes) { putLittleEndian(header.data() + at, value, bytes); };
  text(0, "RIFF");
  number(kRiffSizeOffset, kRiffOverhead + dataBytes, 4);
  text(8, "WAVE");
  text(12, "fmt ");
  number(16, 16, 4);  // the size of the fmt chunk's body
  number(20, kPcmFormat, 2);
  number(22, kChannels, 2);
  number(24, rateHz, 4);
  number(28, rateHz * kChannels * kBytesPerSample, 4);
  number(32, kChannels * kBytesPerSample, 2);
  number(34, 8 * kBytesPerSample, 2);
  text(36, "data");
  number(kDataSizeOffset, dataBytes, 4);
  return header;
}

[[noreturn]] void throwSystemError(int error) { throw SinkError(std::strerror(error)); }

}  // namespace

void MemorySink::append(const std::uint8_t* data, std::size_t count) { bytes_.insert(bytes_.end(), data, data + count); }

void MemorySink::overwrite(std::uint64_t offset, const std::uint8_t* data, std::size_t count) {
  if (offset + count > bytes_.size()) throw std::logic_error("overwrite past the end of the bytes");
  std::memcpy(bytes_.data() + offset, data, count);
}

void DescriptorSink::append(const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    const ssize_t wrote = ::write(fd_, data, count);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) throwSystemError(errno);
    // A zero return leaves count as it was, so without this the loop could spin for ever.
    if (wrote == 0) throwSystemError(EIO);
    data += wrote;
    count -= static_cast<std::size_t>(wrote);
  }
}

void DescriptorSink::overwrite(std::uint64_t offset, const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    // pwrite leaves the descriptor's own position alone, so a later append still lands at the end.
    const ssize_t wrote = ::pwrite(fd_, data, count, static_cast<off_t>(offset));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) throwSystemError(errno);
    if (wrote == 0) throwSystemError(EIO);
    data += wrote;
    offset += static_cast<std::uint64_t>(wrote);
    count -= static_cast<std::size_t>(wrote);
  }
}

WavEncoder::WavEncoder(ByteSink& sink, std::uint32_t rateHz) : sink_(sink) {
  buffer_.reserve(kBufferBytes);
  // The sizes stay 0 until finish(): a file cut short says it holds no sound.
  const auto header = headerFor(rateHz, 0);
  buffer_.assign(header.begin(), header.end());
}

void WavEncoder::write(const std::int16_t* samples, std::size_t count) {
  // Counts samples dropped after a failure too.
  written_ += count;
  while (count > 0 && !failed()) {
    // The header and the buffer size are both even, so whole samples fill the buffer exactly:
    // 16362 in the first block, after the 44 header bytes, and 16384 in later ones. With an odd
    // header one byte of room would remain, taken would be 0 and the loop would never end.
    const std::size_t room = (kBufferBytes - buffer_.size()) / kBytesPerSample;
    const std::size_t taken = std::min(count, room);
    const std::size_t start = buffer_.size();
    buffer_.resize(start + taken * kBytesPerSample);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(buffer_.data() + start, samples, taken * kBytesPerSample);
    } else {
      for (std::size_t i = 0; i < taken; ++i) {
        const auto sample = static_cast<std::uint16_t>(samples[i]);
        buffer_[start + 2 * i] = static_cast<std::uint8_t>(sample);
        buffer_[start + 2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
      }
    }
    samples += taken;
    count -= taken;
    if (buffer_.size() == kBufferBytes) flushBuffer();
  }
}

void WavEncoder::flushBuffer() {
  try {
    sink_.append(buffer_.data(), buffer_.size());
    sinkBytes_ += buffer_.size();
  } catch (const std::exception&) {
    // Kept rather than thrown, since write() must not throw. From here on failed() is true, which
    // ends the loop in write() and keeps later blocks from the sink.
    failure_ = std::current_exception();
  }
  buffer_.clear();
}

void WavEncoder::finish() {
  if (!failed()) flushBuffer();
  if (failed()) std::rethrow_exception(failure_);
  // The first flush carries the header, so once one has succeeded sinkBytes_ is at least 44 and
  // this cannot wrap.
  const std::uint64_t dataBytes = sinkBytes_ - kHeaderBytes;
  if (dataBytes > kMostDataBytes) {
    throw EncodingError("the sound lasts " + std::to_string(dataBytes / kBytesPerSample) +
                        " samples, more than a WAV file can hold");
  }
  // The rate of 0 never reaches the sink: only the two size fields are copied out.
  const auto header = headerFor(0, static_cast<std::uint32_t>(dataBytes));
  sink_.overwrite(kRiffSizeOffset, header.data() + kRiffSizeOffset, 4);
  sink_.overwrite(kDataSizeOffset, header.data() + kDataSizeOffset, 4);
}

}  // namespace cantorivelle
