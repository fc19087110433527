#include "machine/band_limited_synth.h"

#include <algorithm>

#include "machine/step_table.h"

namespace cantorivelle {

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
  const std::int32_t delta = (level - level_) * kAmplitude;
  level_ = level;
  if (delta == 0) return;
  const Cycles since = cycle > origin_ ? cycle - origin_ : 0;
  const std::uint64_t scaled = since * rateHz_;
  const std::uint64_t whole = scaled / kTimerInputHz;
  const std::uint64_t remainder = scaled % kTimerInputHz;
  const auto phase = static_cast<std::size_t>((remainder * kStepPhases + kTimerInputHz / 2) / kTimerInputHz);
  const std::int16_t* differences = kStepTable[phase].data();
  if (differences_.empty()) differences_.assign(kRingSize, 0);
  // The first sample the step touches; what falls before the samples not yet
  // rendered goes straight into the running sum.
  const std::int64_t first = static_cast<std::int64_t>(whole) - kHalfWidth + 1;
  touchedEnd_ = std::max<std::uint64_t>(touchedEnd_, static_cast<std::uint64_t>(first + kWidth));
  int j = 0;
  for (; j < kWidth && first + j < static_cast<std::int64_t>(rendered_); ++j) accumulator_ += delta * differences[j];
  // The rest in at most two runs, split where the ring wraps.
  while (j < kWidth) {
    const std::size_t slot = static_cast<std::uint64_t>(first + j) & (kRingSize - 1);
    const int run = static_cast<int>(std::min<std::size_t>(kWidth - j, kRingSize - slot));
    std::int32_t* target = differences_.data() + slot;
    for (int i = 0; i < run; ++i) target[i] += delta * differences[j + i];
    j += run;
  }
}

void BandLimitedSynth::render(std::int16_t* out, std::size_t count) {
  if (differences_.empty()) {  // no step yet: silence
    std::fill(out, out + count, std::int16_t{0});
    rendered_ += count;
    return;
  }
  std::int64_t sum = accumulator_;
  while (count > 0) {
    const std::size_t slot = rendered_ & (kRingSize - 1);
    const std::size_t run = std::min(count, kRingSize - slot);
    std::int32_t* differences = differences_.data() + slot;
    for (std::size_t i = 0; i < run; ++i) {
      sum += differences[i];
      differences[i] = 0;
      // Within 16 bits without a clamp: the step table's maker checks that
      // no sum of steps can swing that far.
      out[i] = static_cast<std::int16_t>((sum + kStepUnit / 2) >> kStepUnitBits);
    }
    out += run;
    count -= run;
    rendered_ += run;
  }
  accumulator_ = sum;
}

}  // namespace cantorivelle
