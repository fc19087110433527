#pragma once
// The machine's clock in the window: timer input cycles since the window
// opened, on the steady clock. Whole seconds and their remainder are
// converted apart, so that no product overflows 64 bits.
#include <chrono>
#include <cstdint>

#include "machine/pc_timer.h"

namespace cantorivelle {

class WallClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::uint64_t kNanosecondsPerSecond = 1000000000u;

  Cycles now() const { return cyclesAfter(std::chrono::steady_clock::now() - start_); }
  // When `cycle` comes; far in the future for kNever.
  TimePoint timeOf(Cycles cycle) const {
    if (cycle == kNever) return TimePoint::max();
    return start_ + std::chrono::nanoseconds(nanosecondsFor(cycle));
  }

  static Cycles cyclesAfter(std::chrono::steady_clock::duration elapsed) {
    const auto ns = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
    return ns / kNanosecondsPerSecond * kTimerInputHz + ns % kNanosecondsPerSecond * kTimerInputHz / kNanosecondsPerSecond;
  }
  static std::int64_t nanosecondsFor(Cycles cycle) {
    return static_cast<std::int64_t>(cycle / kTimerInputHz * kNanosecondsPerSecond +
                                     cycle % kTimerInputHz * kNanosecondsPerSecond / kTimerInputHz);
  }

 private:
  TimePoint start_ = std::chrono::steady_clock::now();
};

}  // namespace cantorivelle
