#include "hosts/sim/sim_host.h"

#include <algorithm>

namespace cantorivelle {

SimHost::SimHost(ByteInput* redirectedInput, std::uint32_t rateHz) : input_(redirectedInput), speaker_(rateHz) {
  // The simulated clock stands at the onset as the tone starts.
  speaker_.onToneStarted([this](Cycles) { toneStarted(); });
}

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
    // Presses land in the buffer at their own moment.
    now_ = scheduled_.empty() ? target : std::min(target, std::max(now_ + 1, scheduled_.begin()->first));
    speaker_.advanceTo(now_);
    deliverDuePresses();
  }
  speaker_.advanceTo(now_);
}

void SimHost::waitForKeyPress(Cycles deadline) {
  deliverDuePresses();  // presses from before the wait do not end it
  if (scheduled_.empty() && deadline == kNever) return;  // nothing can ever come
  const Cycles firstPress = scheduled_.empty() ? kNever : scheduled_.begin()->first;
  advanceTo(std::min(firstPress, deadline));
}

std::optional<std::string> SimHost::readKey() {
  if (input_ != nullptr) {
    const std::optional<char> byte = input_->next();
    if (!byte) return std::nullopt;
    return std::string(1, *byte);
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
  while (!speaker_.readyForTone()) advanceTo(speaker_.nextChanceForTone());
  speaker_.queueTone(tone);
}

void SimHost::silenceSpeaker() {
  advanceTo(now_);
  speaker_.silence();
}

void SimHost::passTime(Cycles cycles) { advanceTo(now_ + cycles); }

}  // namespace cantorivelle
