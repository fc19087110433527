/*
 * Checks the tone generator's queue and timing first by itself, then through the simulated
 * speaker. The generator tests advance it by hand with a sink that ignores level changes, and look
 * at its counts and clock. The speaker tests play tones through the display services, let time
 * pass, flush, and find where sound begins and ends in the collected samples. Expected times are
 * worked out in timer cycles or fast periods, 33 to a tick, and converted to sample positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "machine/band_limited_synth.h"
#include "machine/display_services.h"
#include "hosts/sim/sim_host.h"
#include "machine/tone_generator.h"

namespace cantorivelle {
namespace {

constexpr int kRate = 48000;
// Halfway up a step from silence to full level, which is where the step's centre lies.
constexpr int kHalfLevel = BandLimitedSynth::kAmplitude / 2;

// The simulated speaker with its samples collected.
struct Speaker {
  // Declared before io, which is built on it, and so destroyed after it.
  SimHost host;
  DisplayServices io{host};
  std::vector<std::int16_t> samples;
  Speaker() {
    // Hooked up before any tone is played, so the first sample collected is the first one made.
    // The callback keeps this object's address, so a Speaker must not be copied or moved.
    host.onSamples([this](const std::int16_t* data, std::size_t count) { samples.insert(samples.end(), data, data + count); });
  }
  // Time has to pass before the flush: samples for later cycles do not exist yet. Tests pass
  // enough extra time to cover the tail of the last tone.
  void finish(Cycles extra = 0) {
    host.passTime(extra);
    host.flushSamples();
  }
};

// Converts timer cycles since the onset into a fractional index into the samples, whose first
// entry belongs to the onset.
double samplePosition(Cycles cyclesSinceOnset) { return static_cast<double>(cyclesSinceOnset) * kRate / kTimerInputHz; }

// The last sample at least half as loud as the tone: a step centred at p
// leaves every sample before p above half and every one after below.
long lastLoudSample(const std::vector<std::int16_t>& samples) {
  for (long i = static_cast<long>(samples.size()) - 1; i >= 0; --i) {
    if (std::abs(samples[i]) >= kHalfLevel) return i;
  }
  // No sample reached half level.
  return -1;
}

// A state of the generator, and whether it should accept another tone in it. The sounding tone is
// not counted as queued.
struct LevelCase {
  int queued;
  std::uint32_t periodsLeft;
  bool ready;
};

TEST(ToneGenerator, TakesANewToneWhenQueuedOrPeriodsLeftIsBelowTwo) {
  // The PC's test is the bitwise or of the two counts.
  for (const LevelCase& c : {LevelCase{0, 1, true}, LevelCase{0, 2, false}, LevelCase{1, 1, true},
                             LevelCase{1, 2, false}, LevelCase{2, 1, false}, LevelCase{0, 3, false}}) {
    struct NullSink : LevelSink {
      void levelChange(Cycles, int) override {}
    } sink;
    ToneGenerator generator;
    // The five extra periods are used up by the advance on the next line, which leaves the
    // sounding tone with exactly periodsLeft.
    generator.queueTone({1000, c.periodsLeft + 5}, sink);
    generator.advanceTo(5 * kCyclesPerFastPeriod, sink);
    for (int i = 0; i < c.queued; ++i) generator.queueTone({1000, 10}, sink);
    ASSERT_EQ(generator.periodsLeft(), c.periodsLeft);
    // The or of the counts must be below 2. One queued with one period left gives 1 | 1 = 1, which
    // is ready although the sum is 2; two queued with one left gives 2 | 1 = 3, which is not.
    EXPECT_EQ(generator.readyForTone(), c.ready) << c.queued << " queued, " << c.periodsLeft << " left";
  }
}

TEST(ToneGenerator, TheNextChanceForAToneIsTheFirstBoundaryThatIsReady) {
  struct NullSink : LevelSink {
    void levelChange(Cycles, int) override {}
  } sink;
  // The sounding tone's periods, then the lengths of the tones queued behind it.
  const std::vector<std::vector<std::uint32_t>> cases = {{1}, {2}, {7}, {7, 1}, {7, 3}, {5, 1, 1, 4}, {40, 2, 9}};
  for (const auto& lengths : cases) {
    // One generator stops at each boundary, the other jumps straight to the predicted one. Both
    // must end at the same time with the same counts.
    ToneGenerator stepped;
    ToneGenerator jumped;
    for (const std::uint32_t periods : lengths) {
      stepped.queueTone({1000, periods}, sink);
      jumped.queueTone({1000, periods}, sink);
    }
    while (!stepped.readyForTone()) stepped.advanceTo(stepped.nextBoundary(), sink);
    while (!jumped.readyForTone()) jumped.advanceTo(jumped.nextChanceForTone(), sink);
    EXPECT_EQ(jumped.now(), stepped.now()) << lengths.size() << " tones, the first of " << lengths[0];
    EXPECT_EQ(jumped.periodsLeft(), stepped.periodsLeft());
    EXPECT_EQ(jumped.queuedCount(), stepped.queuedCount());
  }
}

TEST(ToneGenerator, TheQueueHoldsAtMost38Tones) {
  struct NullSink : LevelSink {
    void levelChange(Cycles, int) override {}
  } sink;
  ToneGenerator generator;
  // This tone starts sounding at once and takes no place in the queue. Of the next 50, 38 are held
  // and the other 12 leave the count unchanged.
  generator.queueTone({1000, 1}, sink);
  for (int i = 0; i < 50; ++i) generator.queueTone({1000, 1}, sink);
  EXPECT_EQ(generator.queuedCount(), 38);
  EXPECT_FALSE(generator.readyForTone());
}

TEST(ToneGenerator, DivisorAndLengthFollowThePc) {
  // The divisor is rounded down: 1193180 / 440 = 2711.8 gives 2711. Frequency 0 is a rest and gets
  // divisor 0.
  EXPECT_EQ(ToneGenerator::toneFor(440, 3).divisor, 2711);
  EXPECT_EQ(ToneGenerator::toneFor(37, 1).divisor, 32248);
  EXPECT_EQ(ToneGenerator::toneFor(0, 1).divisor, 0);
  // A tick is 33 fast periods, so 6 ticks make 198 and 2 make 66.
  EXPECT_EQ(ToneGenerator::toneFor(783, 6).fastPeriods, 198u);
  EXPECT_EQ(ToneGenerator::toneFor(783, 2).fastPeriods, 66u);
}

TEST(Speaker, ASixTickToneLasts198FastPeriodsToTheSample) {
  Speaker speaker;
  speaker.io.playTone(97, 6);  // a low tone: its last edge lies far from the end
  speaker.finish(kCyclesPerTick * 20);
  const double end = samplePosition(198 * kCyclesPerFastPeriod);
  EXPECT_EQ(lastLoudSample(speaker.samples), static_cast<long>(std::floor(end)));
  // The final step is spread over kHalfWidth samples to each side of its centre, so exact zeros
  // are required only beyond that.
  for (std::size_t i = static_cast<std::size_t>(end) + BandLimitedSynth::kHalfWidth + 1; i < speaker.samples.size(); ++i) {
    ASSERT_EQ(speaker.samples[i], 0) << "silence is zero, sample " << i;
  }
}

TEST(Speaker, ToneFollowsToneWithoutAGapAndTheSecondCallWaitsForTheLastPeriod) {
  Speaker speaker;
  speaker.io.playTone(110, 3);
  const Cycles onset = speaker.host.now();
  speaker.io.playTone(97, 3);
  // The second call waits until the first tone has one period left, the point where a new tone is
  // accepted. Three ticks are 99 periods, so 98 have passed.
  EXPECT_EQ(speaker.host.now() - onset, (99 - 1) * kCyclesPerFastPeriod) << "returns as the first tone's last period begins";
  speaker.finish(kCyclesPerTick * 20);

  const double end = samplePosition(2 * 99 * kCyclesPerFastPeriod);
  EXPECT_EQ(lastLoudSample(speaker.samples), static_cast<long>(std::floor(end)));
  // No gap: within both tones, every 1 ms holds a loud sample.
  for (std::size_t start = 0; start + 48 < end; start += 48) {
    int peak = 0;
    for (std::size_t i = start; i < start + 48; ++i) peak = std::max(peak, std::abs(int{speaker.samples[i]}));
    ASSERT_GT(peak, kHalfLevel) << "gap at sample " << start;
  }
}

TEST(Speaker, A440HzToneSoundsAt1193180Over2711Hz) {
  Speaker speaker;
  speaker.io.playTone(440, 100);
  speaker.finish(100 * kCyclesPerTick);
  // Rising zero crossings, placed between samples by linear interpolation.
  std::vector<double> crossings;
  // Skips the first 1000 samples, to measure only the settled tone.
  for (std::size_t i = 1000; i + 1 < speaker.samples.size(); ++i) {
    const double a = speaker.samples[i], b = speaker.samples[i + 1];
    // A straight line from a to b crosses zero a / (a - b) of the way along: from -100 to 300 that
    // is 0.25.
    if (a < 0 && b >= 0) crossings.push_back(i + a / (a - b));
  }
  ASSERT_GT(crossings.size(), 100u);
  // The first and last crossings enclose one period fewer than there are crossings. Averaging over
  // all of them makes the tolerance fine enough to tell 440.125 Hz from 440.
  const double measured = (crossings.size() - 1) / (crossings.back() - crossings.front()) * kRate;
  EXPECT_NEAR(measured, 1193180.0 / 2711, 0.005);
}

TEST(Speaker, ARestIsSilentForItsLengthAndTheNextToneFollowsIt) {
  Speaker speaker;
  speaker.io.playTone(0, 2);
  speaker.io.playTone(440, 2);
  speaker.finish(kCyclesPerTick * 10);
  const double restEnd = samplePosition(66 * kCyclesPerFastPeriod);
  // A rest yields zero samples rather than none. The check stops kHalfWidth short of the rest's
  // end because the next tone's first step already reaches back that far.
  for (std::size_t i = 0; i + BandLimitedSynth::kHalfWidth < restEnd; ++i) ASSERT_EQ(speaker.samples[i], 0);
  // Two ticks of rest and two of tone end at 66 + 66 = 132 periods.
  EXPECT_EQ(lastLoudSample(speaker.samples), static_cast<long>(std::floor(samplePosition(132 * kCyclesPerFastPeriod))));
}

TEST(Speaker, EndingTheProgramCutsTheSoundingToneAtOnce) {
  Speaker speaker;
  speaker.io.playTone(97, 100);
  const Cycles onset = speaker.host.now();
  speaker.host.passTime(20000);
  // endProgram() leaves by throwing ProgramExit, after the speaker has been cut.
  EXPECT_THROW(speaker.io.endProgram(), ProgramExit);
  speaker.finish(kCyclesPerTick * 10);
  // finish() moved the clock on by ten ticks, so they are taken off again to get the time from
  // onset to cut. The 20000 cycles come to about sample 804.
  EXPECT_EQ(lastLoudSample(speaker.samples), static_cast<long>(std::floor(samplePosition(speaker.host.now() - onset - kCyclesPerTick * 10))));
  EXPECT_TRUE(speaker.host.generator().idle());
}

TEST(Speaker, LengthZeroSilencesAtOnceAndEmptiesTheQueue) {
  Speaker speaker;
  speaker.io.playTone(440, 6);
  speaker.io.playTone(523, 6);
  // Length 0 takes effect without waiting for the sounding tone or the one queued behind it.
  speaker.io.playTone(440, 0);
  EXPECT_TRUE(speaker.host.generator().idle());
  EXPECT_EQ(speaker.host.generator().queuedCount(), 0);
}

TEST(Speaker, ARunWithoutToneProducesNoSamples) {
  Speaker speaker;
  speaker.io.waitSecondsOrKey(2);
  speaker.finish();
  // Samples start with the first tone, so waiting alone collects nothing, not even zeros.
  EXPECT_TRUE(speaker.samples.empty());
}

TEST(Speaker, OutOfRangeArgumentsAreAnIllegalFunctionCall) {
  struct Case {
    int frequency;
    float length;
  };
  // The cases lie just outside the limits: a frequency is 0 or 37 to 32767, and a length is 0 to
  // 65535. NAN fails every ordered comparison, so it must be refused as well.
  for (const Case& c : {Case{36, 1}, Case{32768, 1}, Case{-1, 1}, Case{440, -1}, Case{440, 65536},
                        Case{440, NAN}}) {
    SimHost host;
    DisplayServices io(host);
    EXPECT_THROW(io.playTone(c.frequency, c.length), IllegalFunctionCall)
        << "playTone(" << c.frequency << ", " << c.length << ") was accepted";
  }
  SimHost host;
  DisplayServices io(host);
  // The limits themselves are accepted.
  EXPECT_NO_THROW(io.playTone(37, 1));
  EXPECT_NO_THROW(io.playTone(32767, 65535));
}

}  // namespace
}  // namespace cantorivelle
