// A WAV file that lost samples on the way from the audio device is an
// output error, never a silently shorter file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "main/run_outputs.h"
#include "support.h"

namespace cantorivelle {
namespace {

// Takes one WAV output from request to completion and returns the verdict of complete(), so the
// tests below differ only in the path and the loss reported.
bool writeWav(const std::string& path, std::uint64_t lostSamples) {
  const std::vector<OutputRequest> requests{{OutputKind::wav, "--wav", path}};
  std::vector<std::unique_ptr<OutputFile>> files = RunOutputs::findFiles(requests);
  RunOutputs outputs(requests, std::move(files));
  outputs.open();
  outputs.startSound();
  const std::vector<std::int16_t> samples(480, 1000);
  outputs.sampleConsumer()(samples.data(), samples.size());
  // The loss is reported apart from the samples: 480 are delivered in either case, so only this
  // count can turn success into failure. It has to come before complete(), which gives the result.
  outputs.samplesLost(lostSamples);
  testing::StubHost host;
  DisplayServices io(host);
  ProgramState state;
  return outputs.complete(io, state, nullptr);
}

TEST(LostSamples, FailTheWavAndLeaveNoFile) {
  const std::string folder = testing::freshFolder("lost_samples");
  const std::string kept = folder + "/kept.wav";
  // The control case: no loss, so all 480 samples must read back.
  EXPECT_TRUE(writeWav(kept, 0));
  EXPECT_EQ(testing::readWav(kept).samples.size(), 480u);

  const std::string lost = folder + "/lost.wav";
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(writeWav(lost, 37));
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("cannot write " + lost + ": 37 samples of the sound were lost"), std::string::npos) << message;
  EXPECT_FALSE(std::filesystem::exists(lost));
  // Counts every entry, so a leftover under any name is caught; the one allowed is kept.wav.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
      << "a temporary file was left";
}

}  // namespace
}  // namespace cantorivelle
