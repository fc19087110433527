#pragma once
// Conversions from the program's single-precision numbers to integers round
// to nearest with halves to the even neighbour, as the PC's FPU does.
#include <cmath>
#include <optional>

namespace cantorivelle {

// As std::nearbyint, without its call into the maths library (x86-64 has no
// rounding instruction before SSE4.1): adding and taking away 2^52 leaves
// the integer the FPU rounds to. Larger values, infinities and NaN are already
// what they round to; the sign is put back for -0.5 < value < 0.
inline double roundHalfEven(double value) {
  constexpr double kNoFractionAbove = 0x1p52;
  if (!(std::fabs(value) < kNoFractionAbove)) return value;
  return std::copysign(std::fabs(value) + kNoFractionAbove - kNoFractionAbove, value);
}

// The rounded value when it lies in [lo, hi]; nothing for NaN or out of range.
inline std::optional<long> roundedInRange(double value, long lo, long hi) {
  if (!std::isfinite(value)) return std::nullopt;
  const double rounded = roundHalfEven(value);
  if (rounded < static_cast<double>(lo) || rounded > static_cast<double>(hi)) return std::nullopt;
  return static_cast<long>(rounded);
}

}  // namespace cantorivelle
