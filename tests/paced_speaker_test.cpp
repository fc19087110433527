// The live speaker against a fake audio output: the ring runs at most the
// lead ahead of what the output took (further while it only sounds), waits
// while full, follows the clock until the first tone, gives the simulated
// machine's very samples, and counts the gaps of an output that ran dry.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "hosts/sim/sim_host.h"
#include "machine/paced_speaker.h"

namespace cantorivelle {
namespace {

constexpr std::size_t kLead = 2048;
constexpr std::size_t kSlack = 128;
constexpr std::size_t kTakeSamples = 512;  // what the fake output takes at each wait
constexpr Cycles kClockStep = kCyclesPerTick / 4;
constexpr std::uint16_t kA4 = 2711;  // 440 Hz

// Takes a block of samples whenever the speaker waits for it, and lets the
// clock go by a step at each wait for the clock.
class FakeOutput final : public SpeakerPace {
 public:
  Cycles clockNow() override { return clock; }
  bool waitForOutput() override {
    ++outputWaits;
    ringAtWaits.push_back(speaker->buffered());
    if (outputWaits > stopAfterWaits) return false;
    takeSome(kTakeSamples);
    return true;
  }
  bool waitForClock(Cycles deadline) override {
    ++clockWaits;
    clock = std::min(deadline, clock + kClockStep);
    return true;
  }
  void takeSome(std::size_t count) {
    if (afterEachSample) {
      for (std::int16_t sample = 0; count > 0 && speaker->take(&sample, 1) == 1; --count) {
        played.push_back(sample);
        afterEachSample(played.size());
      }
      return;
    }
    std::vector<std::int16_t> block(count);
    const std::size_t taken = speaker->take(block.data(), count);
    played.insert(played.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(taken));
  }

  PacedSpeaker* speaker = nullptr;
  Cycles clock = 0;
  int outputWaits = 0;
  int clockWaits = 0;
  int stopAfterWaits = 1 << 30;
  std::vector<std::size_t> ringAtWaits;
  std::vector<std::int16_t> played;
  std::function<void(std::uint64_t taken)> afterEachSample;  // when set, samples are taken one at a time
};

struct Step {
  enum Kind { tone, pass, silence } kind;
  Cycles amount = 0;  // fast periods of a tone, cycles of a pass
  std::uint16_t divisor = kA4;
};

struct PacingCase {
  std::string name;
  std::vector<Step> steps;
  bool waitsForOutput;
  bool waitsForClock;
};
void PrintTo(const PacingCase& testCase, std::ostream* out) { *out << testCase.name; }


std::vector<std::int16_t> headlessSamples(const std::vector<Step>& steps) {
  SimHost host;
  std::vector<std::int16_t> samples;
  host.onSamples([&](const std::int16_t* data, std::size_t count) { samples.insert(samples.end(), data, data + count); });
  for (const Step& step : steps) {
    if (step.kind == Step::tone) host.playTone(Tone{step.divisor, static_cast<std::uint32_t>(step.amount)});
    if (step.kind == Step::pass) host.passTime(step.amount);
    if (step.kind == Step::silence) host.silenceSpeaker();
  }
  host.silenceSpeaker();
  host.flushSamples();
  return samples;
}

class PacedSpeakerTable : public ::testing::TestWithParam<PacingCase> {};

TEST_P(PacedSpeakerTable, WaitsAtTheLeadAndPlaysTheHeadlessSamples) {
  const PacingCase& testCase = GetParam();
  FakeOutput output;
  PacedSpeaker speaker(output, {kLead, kSlack, kLead});
  output.speaker = &speaker;
  std::size_t rendered = 0;
  speaker.onRendered([&](const std::int16_t*, std::size_t count) { rendered += count; });
  for (const Step& step : testCase.steps) {
    if (step.kind == Step::tone) {
      EXPECT_TRUE(speaker.playTone(Tone{step.divisor, static_cast<std::uint32_t>(step.amount)}));
    } else if (step.kind == Step::pass) {
      EXPECT_TRUE(speaker.passTime(step.amount));
    } else {
      speaker.silence();
    }
    EXPECT_LE(speaker.buffered(), kLead);
  }
  speaker.silence();
  while (speaker.buffered() > 0) output.takeSome(kTakeSamples);

  EXPECT_EQ(output.outputWaits > 0, testCase.waitsForOutput);
  EXPECT_EQ(output.clockWaits > 0, testCase.waitsForClock);
  for (const std::size_t atWait : output.ringAtWaits) {
    EXPECT_GT(atWait + kSlack, kLead);  // full, never waiting with room...
    EXPECT_LE(atWait, kLead);           // ...but never past the lead
  }
  EXPECT_EQ(rendered, output.played.size());
  EXPECT_EQ(output.played, headlessSamples(testCase.steps));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PacedSpeakerTable,
    ::testing::Values(
        PacingCase{"LongToneFillsTheRingAndWaits", {{Step::tone, 33 * 10}, {Step::pass, 10 * kCyclesPerTick}}, true, false},
        // More tones than the generator holds: queueing waits for the output too.
        PacingCase{"TonesQueuedPastTheGeneratorsRoom",
                   std::vector<Step>(50, Step{Step::tone, 33, kA4}), true, false},
        PacingCase{"ShortToneFitsTheLead", {{Step::tone, 2}, {Step::pass, 4 * kCyclesPerFastPeriod}}, false, false},
        PacingCase{"SilenceEndsTheSoundAndTimeRunsOn",
                   {{Step::tone, 33 * 4}, {Step::pass, kCyclesPerTick}, {Step::silence}, {Step::pass, 5 * kCyclesPerTick},
                    {Step::tone, 33 * 2, 1355}, {Step::pass, 2 * kCyclesPerTick}},
                   true, false},
        PacingCase{"BeforeTheFirstToneTimeGoesByTheClock",
                   {{Step::pass, 3 * kCyclesPerTick + 100}, {Step::tone, 33 * 3}, {Step::pass, 3 * kCyclesPerTick}}, true, true},
        PacingCase{"NothingPlayedFollowsTheClockOnly", {{Step::pass, 2 * kCyclesPerTick}}, false, true}),
    [](const ::testing::TestParamInfo<PacingCase>& info) { return info.param.name; });

TEST(PacedSpeaker, FirstToneStartsAtTheClock) {
  FakeOutput output;
  PacedSpeaker speaker(output, {kLead, kSlack, kLead});
  output.speaker = &speaker;
  output.clock = 123456;
  ASSERT_TRUE(speaker.playTone(Tone{kA4, 33}));
  EXPECT_EQ(speaker.now(), 123456u);
  // Once it sounds, the speaker keeps its own time, whatever the clock says.
  output.clock = 0;
  ASSERT_TRUE(speaker.passTime(kCyclesPerTick));
  EXPECT_EQ(speaker.now(), 123456u + kCyclesPerTick);
  EXPECT_EQ(output.clockWaits, 0);
}

// A tone counts as sounding once the output has taken its onset's sample,
// after a silence too, where the samples start a new stretch.
TEST(PacedSpeaker, TonesSoundWhenTheOutputReachesTheirOnsets) {
  FakeOutput output;
  PacedSpeaker speaker(output, {kLead, kSlack, kLead});
  output.speaker = &speaker;
  std::vector<std::uint64_t> soundingAfter;  // the samples taken when each tone began to count
  output.afterEachSample = [&](std::uint64_t taken) {
    for (std::size_t i = speaker.tonesSoundingBy(taken); i > 0; --i) soundingAfter.push_back(taken);
  };
  constexpr std::uint32_t kFirstPeriods = 33 * 3;
  ASSERT_TRUE(speaker.playTone(Tone{kA4, kFirstPeriods}));
  ASSERT_TRUE(speaker.playTone(Tone{kA4 / 2, 33 * 2}));
  ASSERT_TRUE(speaker.passTime(6 * kCyclesPerTick));  // both end, and silence follows
  ASSERT_TRUE(speaker.playTone(Tone{kA4, 33}));
  ASSERT_TRUE(speaker.passTime(2 * kCyclesPerTick));
  speaker.silence();
  while (speaker.buffered() > 0) output.takeSome(kTakeSamples);
  const std::uint64_t secondOnset = (Cycles{kFirstPeriods} * kCyclesPerFastPeriod * 48000 + kTimerInputHz - 1) / kTimerInputHz;
  ASSERT_EQ(soundingAfter.size(), 3u);
  EXPECT_EQ(soundingAfter[0], 1u);
  EXPECT_EQ(soundingAfter[1], secondOnset + 1);
  // The third comes after a silence: where the samples stop being silent, within a step's half width.
  std::size_t firstAfterSilence = secondOnset + 1;
  while (firstAfterSilence < output.played.size() && output.played[firstAfterSilence] != 0) ++firstAfterSilence;
  while (firstAfterSilence < output.played.size() && output.played[firstAfterSilence] == 0) ++firstAfterSilence;
  EXPECT_LE(soundingAfter[2], firstAfterSilence + 1 + BandLimitedSynth::kHalfWidth);
  EXPECT_GE(soundingAfter[2], firstAfterSilence + 1 - BandLimitedSynth::kHalfWidth);
}

TEST(PacedSpeaker, StopsWhenTheWaitSaysTheRunEnds) {
  FakeOutput output;
  PacedSpeaker speaker(output, {kLead, kSlack, kLead});
  output.speaker = &speaker;
  output.stopAfterWaits = 2;
  ASSERT_TRUE(speaker.playTone(Tone{kA4, 33 * 20}));
  EXPECT_FALSE(speaker.passTime(20 * kCyclesPerTick));
  EXPECT_EQ(output.outputWaits, 3);
  EXPECT_LT(speaker.now(), 20 * kCyclesPerTick);
  // Tones past the generator's room are not queued either.
  for (int i = 0; i < ToneGenerator::kQueueCapacity; ++i) speaker.playTone(Tone{kA4, 33});
  EXPECT_FALSE(speaker.playTone(Tone{kA4, 33}));
}

TEST(PacedSpeaker, RunsFurtherAheadWhileItOnlySoundsAndCatchesUpForAnythingElse) {
  constexpr std::size_t kAhead = 8192;
  FakeOutput output;
  PacedSpeaker speaker(output, {kLead, kSlack, kAhead});
  output.speaker = &speaker;
  const std::vector<Step> melody{{Step::tone, 33 * 40}, {Step::pass, 20 * kCyclesPerTick}};
  ASSERT_TRUE(speaker.playTone(Tone{kA4, 33 * 40}));
  ASSERT_TRUE(speaker.passTime(20 * kCyclesPerTick));
  ASSERT_FALSE(output.ringAtWaits.empty());
  for (const std::size_t atWait : output.ringAtWaits) {
    EXPECT_GT(atWait + kSlack, kAhead);
    EXPECT_LE(atWait, kAhead);
  }
  EXPECT_GT(speaker.buffered(), kLead);
  // Silenced, it waits until the output has the short lead's worth left.
  speaker.silence();
  const int waitsBefore = output.outputWaits;
  ASSERT_TRUE(speaker.catchUp());
  EXPECT_GT(output.outputWaits, waitsBefore);
  EXPECT_LE(speaker.buffered(), kLead);
  EXPECT_GT(speaker.buffered() + kTakeSamples, kLead);
  while (speaker.buffered() > 0) output.takeSome(kTakeSamples);
  EXPECT_EQ(output.played, headlessSamples({melody[0], melody[1], {Step::silence}}));
  // A stopped run is not waited for.
  ASSERT_TRUE(speaker.playTone(Tone{kA4, 33 * 40}));
  ASSERT_TRUE(speaker.passTime(10 * kCyclesPerTick));
  output.stopAfterWaits = output.outputWaits;
  EXPECT_FALSE(speaker.catchUp());
}

// What the output does and when: it plays the samples it asks for, or runs dry.
struct Play {
  enum Kind { tone, pass, silence, catchUp, play } kind;
  std::size_t amount = 0;  // fast periods of a tone, ticks of a pass, samples asked for by the output
};

struct GapCase {
  std::string name;
  std::vector<Play> steps;
  std::uint64_t gaps;
};
void PrintTo(const GapCase& testCase, std::ostream* out) { *out << testCase.name; }

class SpeakerGaps : public ::testing::TestWithParam<GapCase> {};

TEST_P(SpeakerGaps, CountsTheTimesTheOutputRanDryInTheMiddleOfTheSound) {
  constexpr std::size_t kEverything = 1 << 16;
  FakeOutput output;
  PacedSpeaker speaker(output, {kLead, kSlack, 4 * kLead});
  output.speaker = &speaker;
  std::vector<std::int16_t> block(kEverything);
  for (const Play& step : GetParam().steps) {
    switch (step.kind) {
      case Play::tone: ASSERT_TRUE(speaker.playTone(Tone{kA4, static_cast<std::uint32_t>(step.amount)})); break;
      case Play::pass: ASSERT_TRUE(speaker.passTime(step.amount * kCyclesPerTick)); break;
      case Play::silence: speaker.silence(); break;
      case Play::catchUp: ASSERT_TRUE(speaker.catchUp()); break;
      case Play::play: speaker.playOut(block.data(), step.amount == 0 ? kEverything : step.amount); break;
    }
  }
  EXPECT_EQ(speaker.gaps(), GetParam().gaps);
}

constexpr Play kDry{Play::play, 0};  // asks for more than there is
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeakerGaps,
    ::testing::Values(
        GapCase{"AnOutputThatKeepsUpHasNone",
                {{Play::tone, 33 * 8}, {Play::pass, 1}, {Play::play, 512}, {Play::pass, 1}, {Play::play, 512},
                 {Play::silence}, kDry, kDry},
                0},
        GapCase{"NothingSoundingYetIsNoGap", {kDry, {Play::pass, 1}, kDry, {Play::tone, 33}, kDry}, 0},
        GapCase{"RunningDryMidSoundIsOneGapHoweverLong", {{Play::tone, 33 * 8}, {Play::pass, 1}, kDry, kDry, kDry}, 1},
        GapCase{"EachReturnOfTheSoundEndsOne",
                {{Play::tone, 33 * 8}, {Play::pass, 1}, kDry, {Play::pass, 1}, kDry, {Play::pass, 1}, {Play::silence}, kDry},
                2},
        GapCase{"RunningDryAfterTheProgramTurnedAwayIsNoGap", {{Play::tone, 33 * 8}, {Play::pass, 1}, {Play::catchUp}, kDry}, 0},
        GapCase{"SoundingAgainAfterThatCounts",
                {{Play::tone, 33 * 8}, {Play::pass, 1}, {Play::catchUp}, kDry, {Play::pass, 1}, kDry}, 1}),
    [](const ::testing::TestParamInfo<GapCase>& info) { return info.param.name; });

TEST(PacedSpeaker, RefusesALeadPastItsRing) {
  FakeOutput output;
  EXPECT_THROW(PacedSpeaker(output, {PacedSpeaker::kRingSamples, kSlack, PacedSpeaker::kRingSamples}), std::invalid_argument);
  EXPECT_THROW(PacedSpeaker(output, {kLead, 0, kLead}), std::invalid_argument);
  EXPECT_THROW(PacedSpeaker(output, {kLead, kSlack, kLead - 1}), std::invalid_argument);
}

}  // namespace
}  // namespace cantorivelle
