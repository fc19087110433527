#pragma once
// The PC's programmable interval timer is the one time base of the machine:
// every duration in the models is a whole number of its input clock cycles.
#include <cstdint>

namespace cantorivelle {

using Cycles = std::uint64_t;

inline constexpr std::uint32_t kTimerInputHz = 1193180;
// The normal clock tick (about 18.2 Hz) divides the input clock by 65536.
inline constexpr Cycles kCyclesPerTick = 65536;
// While a tone sounds the timer interrupt runs 32 times faster.
inline constexpr Cycles kCyclesPerFastPeriod = 2048;
// A tone of one clock tick lasts this many fast periods.
inline constexpr std::uint32_t kFastPeriodsPerToneTick = 33;
inline constexpr Cycles kNever = ~Cycles{0};

// The clock tick that has most recently happened at or before `cycle`.
constexpr std::uint64_t tickAt(Cycles cycle) { return cycle / kCyclesPerTick; }

// Ticks counted by waitSecondsOrKey(n): 18 n + round(n / 5), where the
// rounding adds one when the remainder of n / 5 is 3 or 4.
constexpr std::uint64_t waitTicksForSeconds(std::uint32_t seconds) {
  return 18ull * seconds + seconds / 5 + (seconds % 5 >= 3 ? 1 : 0);
}

// The cycle at which a wait of `ticks` clock ticks begun at `start` ends: the
// first tick can come at any moment, so the wait ends on a tick boundary.
constexpr Cycles waitDeadline(Cycles start, std::uint64_t ticks) {
  return (tickAt(start) + ticks) * kCyclesPerTick;
}

}  // namespace cantorivelle
