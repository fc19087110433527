// Writes the synthesiser's step table as C++ source: the integral of a
// Blackman-Harris windowed sinc, sampled at every phase and rounded to
// integer differences. Run at build time; usage: step_table_maker OUT.cpp
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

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
      result[phase][j] = static_cast<std::int32_t>(value - previous);
      previous = value;
    }
  }
  return result;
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
  std::fprintf(out, "// Made by step_table_maker at build time.\n#include \"machine/step_table.h\"\n\n");
  std::fprintf(out, "namespace cantorivelle {\n\nconst StepTable kStepTable = {{\n");
  for (const auto& phase : table) {
    std::fprintf(out, "    {{");
    for (int j = 0; j < kStepWidth; ++j) std::fprintf(out, "%s%d", j == 0 ? "" : ", ", static_cast<int>(phase[j]));
    std::fprintf(out, "}},\n");
  }
  std::fprintf(out, "}};\n\n}  // namespace cantorivelle\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
