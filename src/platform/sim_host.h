#pragma once
// The simulated machine: deterministic and headless. Its clock advances only
// when the program waits, so a run takes as long as its computation. Keys
// come from redirected input, one byte a read, or from presses scheduled at
// given cycles (as a person at the keyboard would make them). The speaker is
// synthesised in simulated time and handed to an optional sample consumer.
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <string>

#include "platform/band_limited_synth.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/tone_generator.h"

namespace cantorivelle {

class SimHost final : public Host {
 public:
  using SampleConsumer = std::function<void(const std::int16_t* samples, std::size_t count)>;

  // `redirectedInput` null: keys come from scheduled presses only.
  explicit SimHost(std::istream* redirectedInput = nullptr,
                   std::uint32_t rateHz = BandLimitedSynth::kDefaultRateHz);

  // A key press at `cycle` that reads as `text` (empty: Shift, Ctrl or Alt alone).
  void schedulePress(Cycles cycle, std::string text);
  // Receives the speaker's samples from the onset of the first tone on.
  void onSamples(SampleConsumer consumer) { consumer_ = std::move(consumer); }
  // Renders what the speaker still owes up to the present; call at the end.
  void flushSamples();

  Cycles now() override { return now_; }
  void waitForKeyPress(Cycles deadline) override;
  std::optional<std::string> readKey() override;
  void playTone(const Tone& tone) override;
  void silenceSpeaker() override;
  void passTime(Cycles cycles) override;
  void displayChanged() override {}

  const ToneGenerator& generator() const { return generator_; }
  std::uint64_t samplesProduced() const { return produced_; }

 private:
  void advanceTo(Cycles target);
  void deliverDuePresses();
  void renderFinalSamples(std::uint64_t end);

  std::istream* input_;
  KeyboardBuffer keyboard_;
  std::multimap<Cycles, std::string> scheduled_;
  Cycles now_ = 0;

  ToneGenerator generator_;
  BandLimitedSynth synth_;
  bool speakerStarted_ = false;
  SampleConsumer consumer_;
  std::uint64_t produced_ = 0;
};

}  // namespace cantorivelle
