// The WAV encoder: the bytes libsndfile writes for the same samples, in
// memory as in a file, however the samples arrive; a sink that refuses its
// bytes never makes it throw mid-run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "formats/wav_encoder.h"
#include "support.h"

namespace cantorivelle {
namespace {

// Gives a repeatable signal that covers the whole 16-bit range: 7919 is odd, so 65536 samples in a
// row hit each value once. The subtraction is unsigned and may wrap, and the cast brings it back:
// sample 0 is -32768, sample 1 is 7919 - 32768 = -24849.
std::vector<std::int16_t> someSamples(std::size_t count) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>((i * 7919) % 65536 - 32768);
  return samples;
}

// Splits the samples into writes of chunk samples, the last one shorter: 200000 by 4801 makes 41
// full writes and one of 3159. An empty vector makes no write at all. The chunk must not be zero,
// or the loop would never advance.
void feed(WavEncoder& encoder, const std::vector<std::int16_t>& samples, std::size_t chunk) {
  for (std::size_t at = 0; at < samples.size(); at += chunk) {
    encoder.write(samples.data() + at, std::min(chunk, samples.size() - at));
  }
}

// A file that cannot be opened yields an empty vector, which then shows up as a mismatch with the
// expected bytes.
std::vector<std::uint8_t> fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(WavEncoder, WritesTheBytesLibsndfileWritesInMemoryAndInAFile) {
  struct Case {
    std::size_t samples;
    std::size_t chunk;  // how many samples each write brings
  };
  // No sound, one sample, and more than one buffered write in chunks that
  // straddle the buffer's end.
  const Case cases[] = {{0, 1}, {1, 1}, {65536, 65536}, {200000, 4801}, {200001, 1}};
  const std::string folder = testing::freshFolder("wav-encoder");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.samples) + " samples, " + std::to_string(c.chunk) + " a write");
    const std::vector<std::int16_t> samples = someSamples(c.samples);
    const std::vector<std::uint8_t> expected = testing::referenceWav(folder + "/reference.wav", samples, 48000);

    MemorySink memory;
    WavEncoder inMemory(memory, 48000);
    feed(inMemory, samples, c.chunk);
    // The encoder may still hold samples in its buffer, so the bytes are compared only after
    // finish().
    inMemory.finish();
    EXPECT_EQ(inMemory.samplesWritten(), samples.size());
    EXPECT_EQ(memory.take(), expected);

    const std::string path = folder + "/file.wav";
    // Each case reuses this path, so O_TRUNC keeps the bytes of an earlier case out of the result.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    DescriptorSink file(fd);
    WavEncoder inFile(file, 48000);
    feed(inFile, samples, c.chunk);
    inFile.finish();
    close(fd);
    EXPECT_EQ(fileBytes(path), expected);
    const testing::Wav wav = testing::readWav(path);
    EXPECT_EQ(wav.rateHz, 48000);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.samples, samples);
  }
}

// Linux answers each write to /dev/full with "no space left", so the failure is certain and needs
// no disk to be filled.
TEST(WavEncoder, AFullDeviceIsReportedAtTheEndNotThrownMidRun) {
  const int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  DescriptorSink full(fd);
  WavEncoder encoder(full, 48000);
  const std::vector<std::int16_t> samples = someSamples(200000);
  EXPECT_NO_THROW(for (int i = 0; i < 4; ++i) encoder.write(samples.data(), samples.size()));
  EXPECT_TRUE(encoder.failed());
  // The count is of samples accepted, not of samples stored: 800000, although the device took
  // none.
  EXPECT_EQ(encoder.samplesWritten(), 4 * samples.size());
  // A try block replaces EXPECT_THROW because the message is checked too; it must name the
  // system's own reason.
  try {
    encoder.finish();
    ADD_FAILURE() << "finish() kept quiet about the full device";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "No space left on device");
  }
  close(fd);
}

TEST(WavEncoder, ASoundShorterThanTheBufferFailsAtTheEnd) {
  const int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  DescriptorSink full(fd);
  WavEncoder encoder(full, 48000);
  const std::vector<std::int16_t> samples = someSamples(10);
  // Ten samples are only 20 bytes and stay in the buffer, so the first attempt to reach the
  // device, and the first error, come in finish().
  encoder.write(samples.data(), samples.size());
  EXPECT_FALSE(encoder.failed());  // nothing has reached the device yet
  EXPECT_THROW(encoder.finish(), std::runtime_error);
  close(fd);
}

}  // namespace
}  // namespace cantorivelle
