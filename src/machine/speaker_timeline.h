#pragma once
// The speaker as a stream of samples in the machine's own time: the tone
// generator runs as the timeline is advanced, and every sample that can no
// longer change is rendered and handed on. Both hosts drive the same
// timeline, so a melody gives the same samples in the window as headless.
// Samples start at the onset of the first tone; after a silence a new
// stretch starts at its onset again, following on from the one before.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "machine/band_limited_synth.h"
#include "machine/pc_timer.h"
#include "machine/tone_generator.h"

namespace cantorivelle {

class SpeakerTimeline {
 public:
  using SampleConsumer = std::function<void(const std::int16_t* samples, std::size_t count)>;

  explicit SpeakerTimeline(std::uint32_t rateHz = BandLimitedSynth::kDefaultRateHz) : synth_(rateHz) {}

  // Without a consumer the speaker still keeps its time, but renders nothing.
  void onSamples(SampleConsumer consumer) { consumer_ = std::move(consumer); }
  std::uint32_t rateHz() const { return synth_.rateHz(); }

  Cycles now() const { return generator_.now(); }
  // Runs the generator to `cycle`, handing on the samples that are final then.
  void advanceTo(Cycles cycle);
  // The furthest advanceTo may go while handing on at most `samples` samples.
  Cycles limitForSamples(std::uint64_t samples) const;

  bool readyForTone() const { return generator_.readyForTone(); }
  Cycles nextBoundary() const { return generator_.nextBoundary(); }
  Cycles nextChanceForTone() const { return generator_.nextChanceForTone(); }
  // Queues the tone now; the caller has waited for readyForTone().
  void queueTone(const Tone& tone);
  void silence();
  // Hands on the samples up to now: the stream ends here.
  void flush();

  // Called as each tone that sounds starts, with its onset, while the
  // timeline is advanced or the tone queued.
  void onToneStarted(std::function<void(Cycles onset)> observer) { generator_.onToneStarted(std::move(observer)); }
  // How many samples after those handed on so far `cycle` falls (0 before the first tone).
  std::uint64_t samplesAhead(Cycles cycle) const;

  bool started() const { return started_; }
  const ToneGenerator& generator() const { return generator_; }

 private:
  void renderUpTo(std::uint64_t sampleEnd);
  LevelSink& levels();

  struct NoSound final : LevelSink {
    void levelChange(Cycles, int) override {}
    bool listening() const override { return false; }
  } noSound_;

  ToneGenerator generator_;
  BandLimitedSynth synth_;
  bool started_ = false;
  SampleConsumer consumer_;
};

}  // namespace cantorivelle
