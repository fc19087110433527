#pragma once
// The machine's clock in the window: timer input cycles since the window
// opened, on the steady clock.
#include <chrono>
#include <cstdint>

#include "machine/elapsed_cycles.h"
#include "machine/pc_timer.h"

namespace cantorivelle {

class WallClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  Cycles now() const { return cyclesAfter(std::chrono::steady_clock::now() - start_); }
  // When `cycle` comes; far in the future for kNever.
  TimePoint timeOf(Cycles cycle) const {
    if (cycle == kNever) return TimePoint::max();
    return start_ + std::chrono::nanoseconds(nanosecondsFor(cycle));
  }

  static Cycles cyclesAfter(std::chrono::steady_clock::duration elapsed) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    return cantorivelle::cyclesAfter(static_cast<std::uint64_t>(ns < 0 ? 0 : ns), kNanosecondsPerSecond);
  }
  static std::int64_t nanosecondsFor(Cycles cycle) {
    return static_cast<std::int64_t>(elapsedUntil(cycle, kNanosecondsPerSecond));
  }

 private:
  TimePoint start_ = std::chrono::steady_clock::now();
};

}  // namespace cantorivelle
