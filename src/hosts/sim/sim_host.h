#pragma once
// The simulated machine: deterministic and headless. Its clock advances only
// when the program waits, so a run takes as long as its computation. Keys
// come from redirected input, one byte a read, or from presses scheduled at
// given cycles (as a person at the keyboard would make them). The speaker
// runs in simulated time and hands its samples to an optional consumer.
#include <cstdint>
#include <map>
#include <string>

#include "hosts/byte_input.h"
#include "machine/host.h"
#include "machine/keyboard.h"
#include "machine/speaker_timeline.h"

namespace cantorivelle {

class SimHost final : public Host {
 public:
  // `redirectedInput` null: keys come from scheduled presses only.
  explicit SimHost(ByteInput* redirectedInput = nullptr,
                   std::uint32_t rateHz = BandLimitedSynth::kDefaultRateHz);

  // A key press at `cycle` that reads as `text` (empty: Shift, Ctrl or Alt alone).
  void schedulePress(Cycles cycle, std::string text);
  // Receives the speaker's samples from the onset of the first tone on.
  void onSamples(SpeakerTimeline::SampleConsumer consumer) { speaker_.onSamples(std::move(consumer)); }
  // Hands on what the speaker played up to the present; call at the end.
  void flushSamples() { speaker_.flush(); }

  Cycles now() override { return now_; }
  void waitForKeyPress(Cycles deadline) override;
  std::optional<std::string> readKey() override;
  void playTone(const Tone& tone) override;
  void silenceSpeaker() override;
  void passTime(Cycles cycles) override;
  void displayChanged() override {}

  const ToneGenerator& generator() const { return speaker_.generator(); }

 private:
  void advanceTo(Cycles target);
  void deliverDuePresses();

  ByteInput* input_;
  KeyboardBuffer keyboard_;
  std::multimap<Cycles, std::string> scheduled_;
  Cycles now_ = 0;
  SpeakerTimeline speaker_;
};

}  // namespace cantorivelle
