#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "program/program_state.h"
#include "machine/display_services.h"
#include "hosts/sim/sim_host.h"
#include "program/melody_player.h"
#include "program/score_table.h"
#include "support.h"

namespace cantorivelle {
namespace {

using testing::programPath;
using testing::repeat;
using testing::readWav;
using testing::runCommand;

struct Note {
  int frequency;
  int length;
};

// How long the pause after a tone of `length` ticks lasts.
Cycles pauseCycles(int length) {
  const std::uint64_t steps = length == 6 ? 20000 : length == 3 ? 10000 : 6666;
  return steps * kTimerInputHz / kCountingStepsPerSecond;
}

Cycles toneCycles(int length) { return static_cast<Cycles>(33) * length * kCyclesPerFastPeriod; }

// What the speaker plays for these notes as the melody player must play
// them: tone after tone without a gap, the last cut where its pause ends.
// Each playTone returns as the tone before enters its last fast period, so
// the last pause starts one period before the last tone does.
std::vector<std::int16_t> expectedSamples(const std::vector<Note>& notes) {
  SimHost host;
  std::vector<std::int16_t> samples;
  host.onSamples([&](const std::int16_t* s, std::size_t n) { samples.insert(samples.end(), s, s + n); });
  DisplayServices io(host);
  for (const Note& note : notes) {
    // Until the tone before has started, so that this one waits for its last period.
    while (host.generator().queuedCount() > 0) host.passTime(host.generator().nextBoundary() - host.now());
    io.playTone(note.frequency, static_cast<float>(note.length));
  }
  host.passTime(pauseCycles(notes.back().length));
  host.silenceSpeaker();
  host.flushSamples();
  return samples;
}

TEST(MelodyPlayer, PlaysRowsInOrderUpToTheFirstWithoutANote) {
  struct Recorder : testing::StubHost {
    std::vector<Tone> tones;
    std::vector<Cycles> pauses;
    void playTone(const Tone& tone) override { tones.push_back(tone); }
    void passTime(Cycles cycles) override { pauses.push_back(cycles); }
  } recorder;
  DisplayServices io(recorder);
  ProgramState state;
  initScoreTable(state.scoreTable);
  recordNote(state.scoreTable, 15, 40, 2, 30);     // G5, half
  recordNote(state.scoreTable, 30, 150, 1, 30);    // F2, quarter
  recordNote(state.scoreTable, 45, 95, 0.5, 30);   // C4, eighth
  state.scoreTable.cells[5][1] = 440;              // after the gap at row 4: never read
  playMelody(state, io);
  ASSERT_EQ(recorder.tones.size(), 3u);
  EXPECT_EQ(recorder.tones[0].divisor, 1193180 / 783);
  EXPECT_EQ(recorder.tones[0].fastPeriods, 198u);
  EXPECT_EQ(recorder.tones[1].divisor, 1193180 / 87);
  EXPECT_EQ(recorder.tones[1].fastPeriods, 99u);
  EXPECT_EQ(recorder.tones[2].fastPeriods, 66u);
  EXPECT_EQ(recorder.pauses, (std::vector<Cycles>{pauseCycles(6), pauseCycles(3), pauseCycles(2)}));
  for (const int length : {6, 3, 2}) EXPECT_LT(pauseCycles(length), toneCycles(length)) << "the pause is the shorter";
}

TEST(MelodyPlayer, TheMelodyKeptAsWavHoldsEachToneToTheSample) {
  // Half G5, quarter F2, two eighth C4, quarters C4 to the end of the first
  // system, then a half A4 on the second.
  const std::string keys = "b n" + repeat("2", 22) + " " + repeat("8", 11) + "c  n" + repeat(" ", 36) + "b" +
                           repeat("8", 5) + " s";
  std::vector<Note> notes = {{783, 6}, {87, 3}, {261, 2}, {261, 2}};
  for (int i = 0; i < 36; ++i) notes.push_back({261, 3});
  notes.push_back({440, 6});

  const std::string folder = testing::freshFolder("melody");
  const auto result = runCommand(programPath() + " --headless --wav '" + folder + "/m.wav'", keys);
  ASSERT_EQ(result.status, 0) << result.err;
  const testing::Wav wav = readWav(folder + "/m.wav");
  EXPECT_EQ(wav.rateHz, 48000);
  EXPECT_EQ(wav.channels, 1);

  Cycles end = 0;
  for (std::size_t i = 0; i + 1 < notes.size(); ++i) end += toneCycles(notes[i].length);
  end += pauseCycles(notes.back().length) - kCyclesPerFastPeriod;
  EXPECT_EQ(wav.samples.size(), (end * 48000 + kTimerInputHz - 1) / kTimerInputHz) << "the last tone stops with its pause";
  EXPECT_EQ(wav.samples, expectedSamples(notes));

  // Each tone's own pitch, measured from its zero crossings.
  Cycles start = 0;
  for (const Note& note : notes) {
    const auto from = static_cast<std::size_t>(start * 48000 / kTimerInputHz) + 200;
    start += toneCycles(note.length);
    const auto to = std::min(wav.samples.size(), static_cast<std::size_t>(start * 48000 / kTimerInputHz)) - 200;
    std::vector<double> rising;
    for (std::size_t i = from; i < to; ++i) {
      const double a = wav.samples[i], b = wav.samples[i + 1];
      if (a < 0 && b >= 0) rising.push_back(i + a / (a - b));
    }
    ASSERT_GE(rising.size(), 3u) << note.frequency << " Hz";
    const double measured = (rising.size() - 1) / (rising.back() - rising.front()) * 48000;
    const double expected = 1193180.0 / (1193180 / note.frequency);
    EXPECT_NEAR(measured, expected, expected * 0.002) << note.frequency << " Hz";
  }
}

TEST(MelodyPlayer, NoNoteMeansNoSound) {
  const std::string folder = testing::freshFolder("silent");
  const auto result = runCommand(programPath() + " --headless --wav '" + folder + "/m.wav'", "s");
  ASSERT_EQ(result.status, 0) << result.err;
  const testing::Wav wav = readWav(folder + "/m.wav");
  EXPECT_EQ(wav.rateHz, 48000);
  EXPECT_TRUE(wav.samples.empty());
}

TEST(MelodyPlayer, ThreeNotesGiveThreeTones) {
  const std::string folder = testing::freshFolder("three");
  const auto result = runCommand(programPath() + " --headless --wav '" + folder + "/m.wav'", "2 8 22 s");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readWav(folder + "/m.wav").samples, expectedSamples({{698, 3}, {783, 3}, {659, 3}}));
}

TEST(MelodyPlayer, AFullScorePlaysAll120Rows) {
  const std::string folder = testing::freshFolder("full");
  const auto result = runCommand(programPath() + " --headless --wav '" + folder + "/m.wav'", std::string(120, ' '));
  ASSERT_EQ(result.status, 0) << result.err;
  const Cycles end = 119 * toneCycles(3) - kCyclesPerFastPeriod + pauseCycles(3);
  EXPECT_EQ(readWav(folder + "/m.wav").samples.size(), (end * 48000 + kTimerInputHz - 1) / kTimerInputHz);
}

}  // namespace
}  // namespace cantorivelle
