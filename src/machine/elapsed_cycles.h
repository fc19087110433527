#pragma once
// Elapsed time on a host's clock, in units of 1/unitsPerSecond seconds, as
// timer input cycles and back. Whole seconds and their remainder are
// converted apart, so that no product overflows 64 bits in any uptime the
// clock can count.
#include <cstdint>

#include "machine/pc_timer.h"

namespace cantorivelle {

inline constexpr std::uint64_t kMicrosecondsPerSecond = 1000000u;
inline constexpr std::uint64_t kNanosecondsPerSecond = 1000000000u;

// The cycles completed by `elapsed` (rounded down: the cycle under way has not happened yet).
constexpr Cycles cyclesAfter(std::uint64_t elapsed, std::uint64_t unitsPerSecond) {
  return elapsed / unitsPerSecond * kTimerInputHz + elapsed % unitsPerSecond * kTimerInputHz / unitsPerSecond;
}

// The first whole unit at which `cycle` has come.
constexpr std::uint64_t elapsedUntil(Cycles cycle, std::uint64_t unitsPerSecond) {
  const std::uint64_t rest = cycle % kTimerInputHz * unitsPerSecond;
  return cycle / kTimerInputHz * unitsPerSecond + (rest + kTimerInputHz - 1) / kTimerInputHz;
}

}  // namespace cantorivelle
