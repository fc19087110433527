#include "machine/band_limited_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace cantorivelle {
namespace {

constexpr int kPhases = 1024;  // sub-sample positions of a step
constexpr std::int64_t kUnit = 1 << 15;  // what every step's differences sum to
// Pass band to 18 kHz at 48000 Hz; the window's main lobe puts the stop band
// above 24 kHz, so the harmonics that would fold back below 16 kHz are gone.
constexpr double kCutoff = 0.375;  // of the sample rate

using StepTable = std::array<std::array<std::int32_t, BandLimitedSynth::kWidth>, kPhases + 1>;

// The integral of a Blackman-Harris windowed sinc from the kernel's left
// end, on a grid of `stepsPerSample` points a sample (Simpson's rule over
// pairs of half steps), normalised to end at 1.
std::vector<double> integratedKernel(int stepsPerSample) {
  const int half = BandLimitedSynth::kHalfWidth;
  const double pi = std::numbers::pi;
  auto kernel = [&](double t) {
    // The window's cosines from one: cos 2a = 2c^2 - 1, cos 3a = 4c^3 - 3c.
    const double c = std::cos(pi * (t + half) / half);
    const double window = 0.35875 - 0.48829 * c + 0.14128 * (2 * c * c - 1) - 0.01168 * (4 * c * c * c - 3 * c);
    const double arg = 2 * kCutoff * t;
    const double sinc = arg == 0.0 ? 1.0 : std::sin(pi * arg) / (pi * arg);
    return 2 * kCutoff * sinc * window;
  };
  const int points = 2 * half * stepsPerSample + 1;
  const double step = 1.0 / stepsPerSample;
  std::vector<double> integral(points, 0.0);
  double left = kernel(-half);
  for (int i = 1; i < points; ++i) {
    const double t = -half + i * step;
    const double right = kernel(t);
    integral[i] = integral[i - 1] + step / 6 * (left + 4 * kernel(t - step / 2) + right);
    left = right;
  }
  for (double& value : integral) value /= integral.back();
  return integral;
}

// For a step at fraction p of a sample after sample 0, difference j is added
// to sample j - kHalfWidth + 1: the rise of the step over the sample before it.
const StepTable& stepTable() {
  static const StepTable table = [] {
    constexpr int kStepsPerSample = kPhases;  // the grid of the phases themselves
    const std::vector<double> integral = integratedKernel(kStepsPerSample);
    const int half = BandLimitedSynth::kHalfWidth;
    auto stepAt = [&](double t) {  // t samples after the centre
      const double index = (t + half) * kStepsPerSample;
      if (index <= 0) return 0.0;
      if (index >= integral.size() - 1) return 1.0;
      const auto below = static_cast<std::size_t>(index);
      const double weight = index - below;
      return integral[below] * (1 - weight) + integral[below + 1] * weight;
    };
    StepTable result{};
    for (int phase = 0; phase <= kPhases; ++phase) {
      const double fraction = static_cast<double>(phase) / kPhases;
      std::int64_t previous = 0;
      for (int j = 0; j < BandLimitedSynth::kWidth; ++j) {
        const double t = (j - half + 1) - fraction;
        // The last difference closes the step, so every phase sums to kUnit.
        const auto value = j == BandLimitedSynth::kWidth - 1
                               ? kUnit
                               : static_cast<std::int64_t>(std::llround(stepAt(t) * kUnit));
        result[phase][j] = static_cast<std::int32_t>(value - previous);
        previous = value;
      }
    }
    return result;
  }();
  return table;
}

}  // namespace

BandLimitedSynth::BandLimitedSynth(std::uint32_t rateHz) : rateHz_(rateHz) {}

bool BandLimitedSynth::quiet() const { return level_ == 0 && accumulator_ == 0 && touchedEnd_ <= rendered_; }

void BandLimitedSynth::restartAt(Cycles origin) {
  origin_ = origin;
  rendered_ = 0;
  touchedEnd_ = 0;
}

std::uint64_t BandLimitedSynth::finalSampleEnd(Cycles cycle) const {
  if (cycle <= origin_) return 0;
  const std::uint64_t whole = (cycle - origin_) * rateHz_ / kTimerInputHz;
  return whole + 1 > kHalfWidth ? whole + 1 - kHalfWidth : 0;
}

std::uint64_t BandLimitedSynth::sampleAtOrAfter(Cycles cycle) const {
  if (cycle <= origin_) return 0;
  const std::uint64_t scaled = (cycle - origin_) * rateHz_;
  return (scaled + kTimerInputHz - 1) / kTimerInputHz;
}

void BandLimitedSynth::levelChange(Cycles cycle, int level) {
  const std::int64_t delta = static_cast<std::int64_t>(level - level_) * kAmplitude;
  level_ = level;
  if (delta == 0) return;
  const Cycles since = cycle > origin_ ? cycle - origin_ : 0;
  const std::uint64_t scaled = since * rateHz_;
  const std::uint64_t whole = scaled / kTimerInputHz;
  const std::uint64_t remainder = scaled % kTimerInputHz;
  const auto phase = static_cast<std::size_t>((remainder * kPhases + kTimerInputHz / 2) / kTimerInputHz);
  const auto& differences = stepTable()[phase];
  if (differences_.empty()) differences_.assign(kRingSize, 0);
  // The first sample the step touches; what falls before the samples not yet
  // rendered goes straight into the running sum.
  const std::int64_t first = static_cast<std::int64_t>(whole) - kHalfWidth + 1;
  touchedEnd_ = std::max<std::uint64_t>(touchedEnd_, static_cast<std::uint64_t>(first + kWidth));
  for (int j = 0; j < kWidth; ++j) {
    const std::int64_t sample = first + j;
    const std::int64_t amount = delta * differences[j];
    if (sample < static_cast<std::int64_t>(rendered_)) {
      accumulator_ += amount;
    } else {
      differences_[static_cast<std::uint64_t>(sample) & (kRingSize - 1)] += amount;
    }
  }
}

void BandLimitedSynth::render(std::int16_t* out, std::size_t count) {
  if (differences_.empty()) {  // no step yet: silence
    std::fill(out, out + count, std::int16_t{0});
    rendered_ += count;
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::int64_t& slot = differences_[(rendered_ + i) & (kRingSize - 1)];
    accumulator_ += slot;
    slot = 0;
    const std::int64_t value = (accumulator_ + kUnit / 2) >> 15;
    out[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
  }
  rendered_ += count;
}

}  // namespace cantorivelle
