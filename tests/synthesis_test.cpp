#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "machine/band_limited_synth.h"
#include "machine/display_services.h"
#include "hosts/sim/sim_host.h"

namespace cantorivelle {
namespace {

constexpr int kRate = 48000;
constexpr std::size_t kWindow = 1 << 15;

void fft(std::vector<std::complex<double>>& data) {
  const std::size_t n = data.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
  for (std::size_t length = 2; length <= n; length <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / length);
    for (std::size_t start = 0; start < n; start += length) {
      std::complex<double> twiddle = 1;
      for (std::size_t k = 0; k < length / 2; ++k, twiddle *= step) {
        const auto even = data[start + k], odd = data[start + k + length / 2] * twiddle;
        data[start + k] = even + odd;
        data[start + k + length / 2] = even - odd;
      }
    }
  }
}

// The magnitude spectrum of a steady stretch of the tone, Blackman-Harris windowed.
std::vector<double> spectrumOfTone(int frequencyHz) {
  SimHost host;
  std::vector<std::int16_t> samples;
  host.onSamples([&](const std::int16_t* data, std::size_t count) { samples.insert(samples.end(), data, data + count); });
  DisplayServices io(host);
  io.playTone(frequencyHz, 30);  // about 1.7 s
  host.passTime(30 * kCyclesPerTick);
  host.flushSamples();
  std::vector<std::complex<double>> data(kWindow);
  const std::size_t start = 8000;
  for (std::size_t i = 0; i < kWindow; ++i) {
    const double x = static_cast<double>(i) / (kWindow - 1);
    const double window = 0.35875 - 0.48829 * std::cos(2 * std::numbers::pi * x) +
                          0.14128 * std::cos(4 * std::numbers::pi * x) - 0.01168 * std::cos(6 * std::numbers::pi * x);
    data[i] = samples.at(start + i) * window;
  }
  fft(data);
  std::vector<double> magnitude(kWindow / 2);
  for (std::size_t i = 0; i < magnitude.size(); ++i) magnitude[i] = std::abs(data[i]);
  return magnitude;
}

// Every frequency of the editor's pitch table.
constexpr int kPitches[] = {783, 698, 659, 587, 523, 493, 440, 392, 349, 329, 293, 261,
                            246, 220, 196, 174, 164, 146, 130, 123, 110, 97,  87};

TEST(Synthesis, EveryPitchIsFreeOfAliasingTo60DecibelsBelowItsFundamental) {
  const double binHz = static_cast<double>(kRate) / kWindow;
  const double guardHz = 6 * binHz;  // the window's main lobe around each harmonic
  for (const int pitch : kPitches) {
    const double fundamentalHz = static_cast<double>(kTimerInputHz) / (kTimerInputHz / pitch);
    const std::vector<double> spectrum = spectrumOfTone(pitch);
    const double fundamental = spectrum[static_cast<std::size_t>(std::lround(fundamentalHz / binHz))];
    double worst = 0;
    double worstHz = 0;
    for (std::size_t bin = static_cast<std::size_t>(20 / binHz); bin * binHz <= 16000; ++bin) {
      const double hz = bin * binHz;
      const double harmonic = std::round(hz / fundamentalHz) * fundamentalHz;
      if (std::abs(hz - harmonic) <= guardHz) continue;
      if (spectrum[bin] > worst) worst = spectrum[bin], worstHz = hz;
    }
    const double decibels = 20 * std::log10(worst / fundamental);
    EXPECT_LT(decibels, -60) << pitch << " Hz: " << decibels << " dB at " << worstHz << " Hz";
  }
}

TEST(Synthesis, TheSquareWaveIsSymmetricAroundZero) {
  // Harmonic content check: a symmetric square wave of even divisor has no
  // even harmonics, and its mean is zero.
  const std::vector<double> spectrum = spectrumOfTone(440);  // divisor 2711 is odd: duty 1356/1355
  const double binHz = static_cast<double>(kRate) / kWindow;
  const double f0 = 1193180.0 / 2711;
  const double first = spectrum[std::lround(f0 / binHz)];
  const double second = spectrum[std::lround(2 * f0 / binHz)];
  const double third = spectrum[std::lround(3 * f0 / binHz)];
  EXPECT_NEAR(third / first, 1.0 / 3, 0.02);
  EXPECT_LT(second / first, 0.01);
  EXPECT_LT(spectrum[0] / first, 0.01) << "no DC offset";
}

TEST(Synthesis, EveryFrequencyStaysNearItsAmplitudeAndEndsInSilence) {
  // The samples are not clamped: summed steps must stay within range over
  // the whole range of the timer, up to edges closer than a sample apart.
  for (const int frequency : {37, 87, 783, 5000, 18000, 24000, 32767}) {
    SimHost host;
    std::vector<std::int16_t> samples;
    host.onSamples([&](const std::int16_t* data, std::size_t count) { samples.insert(samples.end(), data, data + count); });
    DisplayServices io(host);
    io.playTone(frequency, 4);
    host.passTime(6 * kCyclesPerTick);
    host.flushSamples();
    int loudest = 0;
    for (const std::int16_t sample : samples) loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    EXPECT_LE(loudest, 8000 * 6 / 5) << frequency << " Hz";  // the Gibbs overshoot at most
    EXPECT_GT(loudest, frequency < 20000 ? 4000 : 0) << frequency << " Hz";
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.back(), 0) << frequency << " Hz";
  }
}

// The synthesiser sums in wide steps and skips the stretches between steps;
// one sample at a time it takes neither shortcut. Every way of cutting the
// same changes into renders must give the same samples: changes closer than
// a step's width, far apart, landing in a stretch already partly rendered,
// and across the ring's wrap.
TEST(Synthesis, TheSamplesDoNotDependOnHowTheRendersAreCut) {
  std::mt19937 random(26);
  struct Change {
    Cycles cycle;
    int level;
  };
  std::vector<Change> changes;
  Cycles cycle = 0;
  for (int i = 0; i < 3000; ++i) {
    const int kind = static_cast<int>(random() % 8);
    // From under a sample to a long rest: the ring holds 8192 samples.
    cycle += kind == 0 ? random() % 25 : kind < 6 ? 25 + random() % 4000 : 4000 + random() % 400000;
    changes.push_back({cycle, static_cast<int>(random() % 3) - 1});
  }
  changes.push_back({cycle + 1000, 0});
  const Cycles end = cycle + 100000;

  // Renders before each change as far as it may, in pieces of the sizes given.
  auto samplesCutInto = [&](auto nextPiece) {
    BandLimitedSynth synth;
    std::vector<std::int16_t> samples;
    auto renderUpTo = [&](std::uint64_t sampleEnd) {
      while (synth.samplesRendered() < sampleEnd) {
        const std::size_t count = std::min<std::uint64_t>(nextPiece(), sampleEnd - synth.samplesRendered());
        const std::size_t at = samples.size();
        samples.resize(at + count);
        synth.render(samples.data() + at, count);
      }
    };
    for (const Change& change : changes) {
      renderUpTo(synth.finalSampleEnd(change.cycle));
      synth.levelChange(change.cycle, change.level);
    }
    renderUpTo(synth.sampleAtOrAfter(end));
    return samples;
  };
  const std::vector<std::int16_t> oneByOne = samplesCutInto([] { return std::size_t{1}; });
  ASSERT_GT(oneByOne.size(), 1000000u);
  EXPECT_NE(std::count(oneByOne.begin(), oneByOne.end(), 0), static_cast<std::ptrdiff_t>(oneByOne.size()));
  EXPECT_EQ(oneByOne.back(), 0) << "back to silence, exactly";
  for (const std::size_t piece : {std::size_t{4096}, std::size_t{37}, std::size_t{8192}}) {
    EXPECT_EQ(samplesCutInto([piece] { return piece; }), oneByOne) << "pieces of " << piece;
  }
  EXPECT_EQ(samplesCutInto([&random] { return std::size_t{1} + random() % 5000; }), oneByOne) << "pieces at random";
}

}  // namespace
}  // namespace cantorivelle
