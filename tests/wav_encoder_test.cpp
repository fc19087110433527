// The WAV encoder: the same bytes in memory as in a file, and a sink that
// refuses its bytes never makes it throw mid-run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "formats/wav_encoder.h"
#include "support.h"

namespace cantorivelle {
namespace {

std::vector<std::int16_t> someSamples() {
  std::vector<std::int16_t> samples(200000);  // more than one buffered write
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
  return samples;
}

TEST(WavEncoder, MemoryAndAFileGetTheSameBytes) {
  const std::vector<std::int16_t> samples = someSamples();
  MemorySink memory;
  WavEncoder inMemory(memory, 48000);
  inMemory.write(samples.data(), samples.size());
  ASSERT_EQ(inMemory.finish(), "");

  const std::string path = testing::freshFolder("wav-encoder") + "/file.wav";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  DescriptorSink file(fd);
  WavEncoder inFile(file, 48000);
  inFile.write(samples.data(), samples.size());
  ASSERT_EQ(inFile.finish(), "");
  close(fd);

  std::ifstream written(path, std::ios::binary);
  const std::vector<std::uint8_t> fileBytes{std::istreambuf_iterator<char>(written), {}};
  EXPECT_EQ(memory.take(), fileBytes);
  const testing::Wav wav = testing::readWav(path);
  EXPECT_EQ(wav.rateHz, 48000);
  EXPECT_EQ(wav.samples, samples);
}

TEST(WavEncoder, AFullDeviceIsReportedAtTheEndNotThrownMidRun) {
  const int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  DescriptorSink full(fd);
  std::string failure;
  try {
    WavEncoder encoder(full, 48000);
    const std::vector<std::int16_t> samples = someSamples();
    for (int i = 0; i < 4; ++i) encoder.write(samples.data(), samples.size());
    EXPECT_TRUE(encoder.failed());
    EXPECT_EQ(encoder.samplesWritten(), 4 * samples.size());
    failure = encoder.finish();
  } catch (const std::exception& error) {
    failure = std::string("thrown: ") + error.what();
  }
  close(fd);
  EXPECT_EQ(failure, "No space left on device");
}

}  // namespace
}  // namespace cantorivelle
