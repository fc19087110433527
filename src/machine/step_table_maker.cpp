// Writes the synthesiser's step table as C++ source: the integral of a
// Blackman-Harris windowed sinc, sampled at every phase and rounded to
// integer differences. Run at build time; usage: step_table_maker OUT.cpp
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "machine/band_limited_synth.h"
#include "machine/step_table.h"

namespace cantorivelle {
namespace {

// Pass band to 18 kHz at 48000 Hz; the window's main lobe puts the stop band
// above 24 kHz, so the harmonics that would fold back below 16 kHz are gone.
constexpr double kCutoff = 0.375;  // of the sample rate

// The integral of the kernel from its left end, on a grid of `stepsPerSample`
// points a sample (Simpson's rule over pairs of half steps), normalised to end at 1.
std::vector<double> integratedKernel(int stepsPerSample) {
  const int half = kStepHalfWidth;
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

StepTable makeStepTable() {
  constexpr int kStepsPerSample = kStepPhases;  // the grid of the phases themselves
  const std::vector<double> integral = integratedKernel(kStepsPerSample);
  const int half = kStepHalfWidth;
  auto stepAt = [&](double t) {  // t samples after the centre
    const double index = (t + half) * kStepsPerSample;
    if (index <= 0) return 0.0;
    if (index >= integral.size() - 1) return 1.0;
    const auto below = static_cast<std::size_t>(index);
    const double weight = index - below;
    return integral[below] * (1 - weight) + integral[below + 1] * weight;
  };
  StepTable result{};
  for (int phase = 0; phase <= kStepPhases; ++phase) {
    const double fraction = static_cast<double>(phase) / kStepPhases;
    std::int64_t previous = 0;
    for (int j = 0; j < kStepWidth; ++j) {
      const double t = (j - half + 1) - fraction;
      // The last difference closes the step, so every phase sums to kStepUnit.
      const auto value = j == kStepWidth - 1 ? kStepUnit : static_cast<std::int64_t>(std::llround(stepAt(t) * kStepUnit));
      const std::int64_t difference = value - previous;
      if (difference < INT16_MIN || difference > INT16_MAX) {
        std::fprintf(stderr, "step_table_maker: difference %lld does not fit 16 bits\n", static_cast<long long>(difference));
        std::exit(1);
      }
      result[phase][j] = static_cast<std::int16_t>(difference);
      previous = value;
    }
  }
  return result;
}

// How far a sum of steps can swing, in units of one step's height: the
// synthesiser sums one step a level change at one output sample, each
// weighted by the change of a level between -1 and +1. Summed by parts, that
// is at most the largest partial step plus the step's total variation as the
// change's time slides across the sample (the whole table in time order).
double stepSwing(const StepTable& table) {
  std::int64_t largest = kStepUnit;
  std::int64_t variation = 0;
  std::int64_t previous = kStepUnit;  // changes long before the sample: the whole step
  for (int reach = kStepWidth - 1; reach >= 0; --reach) {  // later changes reach less far
    for (int phase = 0; phase <= kStepPhases; ++phase) {
      std::int64_t partial = 0;
      for (int j = 0; j <= reach; ++j) partial += table[phase][j];
      largest = std::max(largest, partial < 0 ? -partial : partial);
      variation += partial > previous ? partial - previous : previous - partial;
      previous = partial;
    }
  }
  variation += previous < 0 ? -previous : previous;  // changes after the sample: nothing
  return static_cast<double>(largest + variation) / kStepUnit;
}

}  // namespace
}  // namespace cantorivelle

int main(int argc, char** argv) {
  using namespace cantorivelle;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.cpp\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const StepTable table = makeStepTable();
  // The synthesiser relies on this: no sum of steps leaves the 16-bit
  // samples, and the differences it keeps between samples fit 32 bits.
  const double swing = stepSwing(table);
  if (swing * BandLimitedSynth::kAmplitude > 32767) {
    std::fprintf(stderr, "step_table_maker: steps can swing %.3f x %d, beyond 16 bits\n", swing,
                 static_cast<int>(BandLimitedSynth::kAmplitude));
    return 1;
  }
  std::fprintf(out, "// Made by step_table_maker at build time. A sum of steps swings at most %.3f steps.\n", swing);
  std::fprintf(out, "#include \"machine/step_table.h\"\n\n");
  std::fprintf(out, "namespace cantorivelle {\n\nconst StepTable kStepTable = {{\n");
  for (const auto& phase : table) {
    std::fprintf(out, "    {{");
    for (int j = 0; j < kStepWidth; ++j) std::fprintf(out, "%s%d", j == 0 ? "" : ", ", static_cast<int>(phase[j]));
    std::fprintf(out, "}},\n");
  }
  std::fprintf(out, "}};\n\n}  // namespace cantorivelle\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
