#include "machine/band_limited_synth.h"

#include <algorithm>
#include <cstdint>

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

namespace {

// target[i] += delta x step[i]. The products are 16 by 16 bits: with SSE2,
// each is a multiply-add of the pair (step, 0) by (delta, its sign), eight
// at a time, exact in 32 bits.
void addStep(std::int32_t* target, const std::int16_t* step, int count, std::int32_t delta) {
  int i = 0;
#if defined(__SSE2__)
  if (delta >= INT16_MIN && delta <= INT16_MAX) {
    const __m128i factor = _mm_set1_epi32(delta);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= count; i += 8) {
      const __m128i steps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step + i));
      auto* low = reinterpret_cast<__m128i*>(target + i);
      auto* high = reinterpret_cast<__m128i*>(target + i + 4);
      _mm_storeu_si128(low, _mm_add_epi32(_mm_loadu_si128(low), _mm_madd_epi16(_mm_unpacklo_epi16(steps, zero), factor)));
      _mm_storeu_si128(high,
                       _mm_add_epi32(_mm_loadu_si128(high), _mm_madd_epi16(_mm_unpackhi_epi16(steps, zero), factor)));
    }
  }
#endif
  for (; i < count; ++i) target[i] += delta * step[i];
}

}  // namespace

void BandLimitedSynth::markBlocks(std::size_t firstSlot, std::size_t count) {
  for (std::size_t block = firstSlot / kBlock; block <= (firstSlot + count - 1) / kBlock; ++block) {
    marked_[block / 64] |= std::uint64_t{1} << (block % 64);
  }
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
    addStep(differences_.data() + slot, differences + j, run, delta);
    markBlocks(slot, static_cast<std::size_t>(run));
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
  // Eight at a time: a running sum within each four, the first four's total
  // added to the second, then the sum carried in. The carried sum waits on
  // one addition a round, the rest is free to overlap.
  const __m128i half = _mm_set1_epi32(static_cast<std::int32_t>(kStepUnit / 2));
  const __m128i zero = _mm_setzero_si128();
  auto runningSum = [](__m128i four) {
    four = _mm_add_epi32(four, _mm_slli_si128(four, 4));
    return _mm_add_epi32(four, _mm_slli_si128(four, 8));
  };
  __m128i carried = _mm_set1_epi32(sum);
  for (; i + 8 <= count; i += 8) {
    auto* at = reinterpret_cast<__m128i*>(differences + i);
    __m128i low = runningSum(_mm_loadu_si128(at));
    __m128i high = runningSum(_mm_loadu_si128(at + 1));
    _mm_storeu_si128(at, zero);
    _mm_storeu_si128(at + 1, zero);
    high = _mm_add_epi32(high, _mm_shuffle_epi32(low, _MM_SHUFFLE(3, 3, 3, 3)));
    const __m128i total = _mm_shuffle_epi32(high, _MM_SHUFFLE(3, 3, 3, 3));
    low = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(low, carried), half), kStepUnitBits);
    high = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(high, carried), half), kStepUnitBits);
    carried = _mm_add_epi32(carried, total);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(low, high));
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
    std::size_t run = 0;
    if (slot % kBlock == 0 && count >= kBlock && !marked(slot / kBlock)) {
      // Between steps: the level holds.
      run = kBlock;
      std::fill(out, out + run, static_cast<std::int16_t>((sum + kStepUnit / 2) >> kStepUnitBits));
    } else {
      // To the end of this block, and on over the marked blocks after it.
      run = std::min(count, kBlock - slot % kBlock);
      while (run < count && slot + run < kRingSize && marked((slot + run) / kBlock)) {
        run += std::min(kBlock, count - run);
      }
      sum = sumIntoSamples(sum, differences_.data() + slot, out, run);
      // The blocks taken whole are clear again; one taken in part stays
      // marked, which only costs it the summing.
      for (std::size_t block = (slot + kBlock - 1) / kBlock; block < (slot + run) / kBlock; ++block) unmark(block);
    }
    out += run;
    count -= run;
    rendered_ += run;
  }
  accumulator_ = sum;
}

}  // namespace cantorivelle
