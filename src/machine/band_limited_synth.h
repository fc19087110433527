#pragma once
// Turns the speaker's level changes into PCM samples without aliasing. Each
// change adds a band-limited step (an integrated windowed sinc, tabulated at
// sub-sample phases in step_table.h) placed at the change's exact time. The
// steps are kept as integer differences whose every phase sums to the same
// unit, so the running sum returns exactly to each level: no drift, and
// silence is zero.
//
// Time: cycle c after the origin falls at sample c x rate / 1193180, kept as
// an exact integer fraction.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/pc_timer.h"
#include "machine/step_table.h"
#include "machine/tone_generator.h"

namespace cantorivelle {

class BandLimitedSynth final : public LevelSink {
 public:
  static constexpr int kHalfWidth = kStepHalfWidth;  // samples on each side of a step
  static constexpr int kWidth = kStepWidth;
  static constexpr std::int32_t kAmplitude = 8000;  // of a 16-bit sample's 32767
  static constexpr std::uint32_t kDefaultRateHz = 48000;

  explicit BandLimitedSynth(std::uint32_t rateHz = kDefaultRateHz);

  std::uint32_t rateHz() const { return rateHz_; }
  // Sample 0 lies at the origin cycle; changes before it fold into sample 0.
  Cycles origin() const { return origin_; }
  // Silent, with no step still sounding out: the timeline may start again.
  bool quiet() const;
  // Starts the timeline again with sample 0 at `origin`; only when quiet().
  void restartAt(Cycles origin);

  void levelChange(Cycles cycle, int level) override;

  // The first sample whose time is at or after `cycle`.
  std::uint64_t sampleAtOrAfter(Cycles cycle) const;
  // The end of the samples that changes at or after `cycle` can no longer touch.
  std::uint64_t finalSampleEnd(Cycles cycle) const;

  std::uint64_t samplesRendered() const { return rendered_; }
  // Renders the next `count` samples, consuming them. The steps added must
  // lie within kRingSize samples of the next one rendered.
  void render(std::int16_t* out, std::size_t count);

 private:
  static constexpr std::size_t kRingSize = 8192;  // a power of two
  // The ring in blocks of kBlock slots, each marked while a step may have left
  // a difference in it: an unmarked block is all zeros, its samples one level.
  static constexpr std::size_t kBlock = 32;
  static constexpr std::size_t kBlocks = kRingSize / kBlock;

  void markBlocks(std::size_t firstSlot, std::size_t count);
  bool marked(std::size_t block) const { return (marked_[block / 64] >> (block % 64)) & 1; }
  void unmark(std::size_t block) { marked_[block / 64] &= ~(std::uint64_t{1} << (block % 64)); }

  std::uint32_t rateHz_;
  Cycles origin_ = 0;
  int level_ = 0;
  std::uint64_t rendered_ = 0;
  std::int32_t accumulator_ = 0;  // the running sum: within 32 bits, as the ring
  std::uint64_t touchedEnd_ = 0;  // one past the last sample a step reaches
  // kRingSize slots, made at the first step. 32 bits are enough: a slot
  // holds at most two swings of the summed steps (checked by the table's maker).
  std::vector<std::int32_t> differences_;
  std::array<std::uint64_t, kBlocks / 64> marked_{};
};

}  // namespace cantorivelle
