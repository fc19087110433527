#include "platform/sim_host.h"

#include <algorithm>
#include <array>

namespace cantorivelle {
namespace {
constexpr std::size_t kRenderChunk = 4096;
}

SimHost::SimHost(std::istream* redirectedInput, std::uint32_t rateHz) : input_(redirectedInput), synth_(rateHz) {}

void SimHost::schedulePress(Cycles cycle, std::string text) { scheduled_.emplace(cycle, std::move(text)); }

void SimHost::deliverDuePresses() {
  while (!scheduled_.empty() && scheduled_.begin()->first <= now_) {
    keyboard_.press(scheduled_.begin()->second);
    scheduled_.erase(scheduled_.begin());
  }
}

void SimHost::advanceTo(Cycles target) {
  deliverDuePresses();
  while (now_ < target) {
    Cycles step = target;
    if (speakerStarted_) {
      // Never run the speaker further ahead of the rendered samples than the synthesiser holds.
      step = std::min(step, synth_.cycleNeededFor(synth_.samplesRendered() + kRenderChunk));
    }
    if (!scheduled_.empty()) step = std::min(step, scheduled_.begin()->first);
    step = std::max(step, now_ + 1);
    generator_.advanceTo(step, synth_);
    now_ = step;
    if (speakerStarted_) renderFinalSamples(synth_.finalSampleEnd(now_));
    deliverDuePresses();
  }
  generator_.advanceTo(now_, synth_);  // an idle generator still follows the clock
}

void SimHost::renderFinalSamples(std::uint64_t end) {
  std::array<std::int16_t, kRenderChunk> block;
  while (synth_.samplesRendered() < end) {
    const std::size_t count = std::min<std::uint64_t>(kRenderChunk, end - synth_.samplesRendered());
    synth_.render(block.data(), count);
    produced_ += count;
    if (consumer_) consumer_(block.data(), count);
  }
}

void SimHost::waitForKeyPress(Cycles deadline) {
  deliverDuePresses();  // presses from before the wait do not end it
  if (scheduled_.empty() && deadline == kNever) return;  // nothing can ever come
  const Cycles firstPress = scheduled_.empty() ? kNever : scheduled_.begin()->first;
  advanceTo(std::min(firstPress, deadline));
}

std::optional<std::string> SimHost::readKey() {
  if (input_ != nullptr) {
    const int byte = input_->get();
    if (byte == std::char_traits<char>::eof()) return std::nullopt;
    return std::string(1, static_cast<char>(byte));
  }
  if (keyboard_.empty()) {
    // The person pauses until their next press; with none left, input has ended.
    if (scheduled_.empty()) return std::nullopt;
    advanceTo(scheduled_.begin()->first);
  }
  return keyboard_.take();
}

void SimHost::playTone(const Tone& tone) {
  advanceTo(now_);
  while (!generator_.readyForTone()) advanceTo(generator_.nextBoundary());
  if (generator_.idle() && synth_.quiet()) {
    // A new stretch of sound: samples restart at its onset, after the silence before it.
    if (speakerStarted_) renderFinalSamples(synth_.sampleAtOrAfter(now_));
    synth_.restartAt(now_);
    speakerStarted_ = true;
  }
  generator_.queueTone(tone, synth_);
}

void SimHost::silenceSpeaker() {
  advanceTo(now_);
  generator_.silence(synth_);
}

void SimHost::passTime(Cycles cycles) { advanceTo(now_ + cycles); }

void SimHost::flushSamples() {
  if (!speakerStarted_) return;
  advanceTo(now_);
  renderFinalSamples(synth_.sampleAtOrAfter(now_));
}

}  // namespace cantorivelle
