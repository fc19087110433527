#pragma once
// Conversions from the program's single-precision numbers to integers round
// to nearest with halves to the even neighbour, as the PC's FPU does.
#include <cmath>
#include <optional>

namespace cantorivelle {

inline double roundHalfEven(double value) { return std::nearbyint(value); }

// The rounded value when it lies in [lo, hi]; nothing for NaN or out of range.
inline std::optional<long> roundedInRange(double value, long lo, long hi) {
  if (!std::isfinite(value)) return std::nullopt;
  const double rounded = roundHalfEven(value);
  if (rounded < static_cast<double>(lo) || rounded > static_cast<double>(hi)) return std::nullopt;
  return static_cast<long>(rounded);
}

}  // namespace cantorivelle
