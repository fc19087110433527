#include "machine/band_limited_synth.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// Sums the differences into samples, clearing them; returns the sum after
// the last. The sums stay within 32 bits and the samples within 16 without
// a clamp: the step table's maker checks that no sum of steps swings that far.
std::int32_t sumIntoSamples(std::int32_t sum, std::int32_t* differences, std::int16_t* out, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Four at a time: a running sum within the four, plus the one carried in.
  const __m128i half = _mm_set1_epi32(static_cast<std::int32_t>(kStepUnit / 2));
  __m128i carried = _mm_set1_epi32(sum);
  for (; i + 4 <= count; i += 4) {
    auto* at = reinterpret_cast<__m128i*>(differences + i);
    __m128i sums = _mm_loadu_si128(at);
    _mm_storeu_si128(at, _mm_setzero_si128());
    sums = _mm_add_epi32(sums, _mm_slli_si128(sums, 4));
    sums = _mm_add_epi32(sums, _mm_slli_si128(sums, 8));
    sums = _mm_add_epi32(sums, carried);
    carried = _mm_shuffle_epi32(sums, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i samples = _mm_srai_epi32(_mm_add_epi32(sums, half), kStepUnitBits);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(samples, samples));
  }
  sum = _mm_cvtsi128_si32(carried);
#endif
  for (; i < count; ++i) {
    sum += differences[i];
    differences[i] = 0;
    out[i] = static_cast<std::int16_t>((sum + kStepUnit / 2) >> kStepUnitBits);
  }
  return sum;
}

}  // namespace

void BandLimitedSynth::render(std::int16_t* out, std::size_t count) {
  if (differences_.empty()) {  // no step yet: silence
    std::fill(out, out + count, std::int16_t{0});
    rendered_ += count;
    return;
  }
  std::int32_t sum = accumulator_;
  while (count > 0) {
    const std::size_t slot = rendered_ & (kRingSize - 1);
    const std::size_t run = std::min(count, kRingSize - slot);
    sum = sumIntoSamples(sum, differences_.data() + slot, out, run);
    out += run;
    count -= run;
    rendered_ += run;
  }
  accumulator_ = sum;
}

}  // namespace cantorivelle
