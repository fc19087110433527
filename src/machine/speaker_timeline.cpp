/*
 * Runs the tone generator and the synthesiser in step: level changes go into the synthesiser, and
 * samples that no later change can alter are rendered in blocks and handed to the consumer.
 * Sampling starts with the first tone queued while a consumer is set; until then only time passes.
 */
#include "machine/speaker_timeline.h"

#include <algorithm>
#include <array>

namespace cantorivelle {
namespace {
constexpr std::uint64_t kRenderChunk = 4096;  // well inside what the synthesiser holds ahead
}

LevelSink& SpeakerTimeline::levels() {
  if (consumer_) return synth_;
  return noSound_;
}

Cycles SpeakerTimeline::limitForSamples(std::uint64_t samples) const {
  if (!started_) return kNever;
  // The largest cycle c with synth_.finalSampleEnd(c) <= rendered + samples.
  const std::uint64_t lastWhole = synth_.samplesRendered() + samples + BandLimitedSynth::kHalfWidth - 1;
  // Taking 1 off before the division makes the bound strict: the result is the last cycle before
  // sample lastWhole + 1 is reached.
  return synth_.origin() + ((lastWhole + 1) * kTimerInputHz - 1) / synth_.rateHz();
}

void SpeakerTimeline::advanceTo(Cycles cycle) {
  while (generator_.now() < cycle) {
    const Cycles step = std::min(cycle, limitForSamples(kRenderChunk));
    // At least one cycle is forced, so the loop ends even when the sample limit is not beyond
    // now().
    generator_.advanceTo(std::max(step, generator_.now() + 1), levels());
    if (started_) renderUpTo(synth_.finalSampleEnd(generator_.now()));
  }
}

void SpeakerTimeline::renderUpTo(std::uint64_t sampleEnd) {
  std::array<std::int16_t, kRenderChunk> block;
  while (synth_.samplesRendered() < sampleEnd) {
    const auto count = static_cast<std::size_t>(std::min(kRenderChunk, sampleEnd - synth_.samplesRendered()));
    synth_.render(block.data(), count);
    if (consumer_) consumer_(block.data(), count);
  }
}

void SpeakerTimeline::queueTone(const Tone& tone) {
  if (consumer_ && generator_.idle() && synth_.quiet()) {
    // The silence before this onset is handed on, then samples restart at the onset.
    if (started_) renderUpTo(synth_.sampleAtOrAfter(generator_.now()));
    synth_.restartAt(generator_.now());
    started_ = true;
  }
  generator_.queueTone(tone, levels());
}

std::uint64_t SpeakerTimeline::samplesAhead(Cycles cycle) const {
  if (!started_) return 0;
  const std::uint64_t sample = synth_.sampleAtOrAfter(cycle);
  // A cycle already rendered gives 0; the unsigned subtraction would wrap.
  return sample > synth_.samplesRendered() ? sample - synth_.samplesRendered() : 0;
}

void SpeakerTimeline::silence() { generator_.silence(levels()); }

void SpeakerTimeline::flush() {
  if (started_) renderUpTo(synth_.sampleAtOrAfter(generator_.now()));
}

}  // namespace cantorivelle
