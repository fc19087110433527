#pragma once
// The speaker played live: its timeline runs in its own time, paced by an
// audio output. The program renders samples into a short ring, at most
// `leadSamples` ahead of what the output has taken, and waits while the
// ring is full. So tones join exactly as on the simulated machine, and a
// melody gives the same samples in the window and the page as headless.
// Until the first tone the speaker simply follows the host's clock.
//
// Threads: everything but take() and buffered() runs on the program thread,
// with the pace's calls. take() is the output's side and may run on another
// thread (an audio callback): it only copies samples out of the lock-free
// ring, and never blocks or allocates.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "machine/band_limited_synth.h"
#include "machine/sample_ring.h"
#include "machine/speaker_timeline.h"

namespace cantorivelle {

// What the speaker needs from its host, called on the program thread.
class SpeakerPace {
 public:
  virtual ~SpeakerPace() = default;
  virtual Cycles clockNow() = 0;
  // The ring is full: waits until the output took some samples, or a moment
  // passed. False when the run must stop.
  virtual bool waitForOutput() = 0;
  // Nothing sounds yet: waits by the clock toward `deadline` (a moment at
  // most, so that the host can look after its events). False when the run
  // must stop.
  virtual bool waitForClock(Cycles deadline) = 0;
};

class PacedSpeaker {
 public:
  static constexpr std::size_t kRingSamples = 4096;

  struct Pacing {
    std::size_t leadSamples;   // how far the ring runs ahead of the output
    std::size_t slackSamples;  // rendering waits for this much room, not for every sample
  };

  PacedSpeaker(SpeakerPace& pace, Pacing pacing, std::uint32_t rateHz = BandLimitedSynth::kDefaultRateHz);
  PacedSpeaker(const PacedSpeaker&) = delete;
  PacedSpeaker& operator=(const PacedSpeaker&) = delete;

  // Receives each stretch of samples as it goes into the ring.
  void onRendered(SpeakerTimeline::SampleConsumer consumer) { rendered_ = std::move(consumer); }
  std::uint32_t rateHz() const { return timeline_.rateHz(); }
  bool started() const { return timeline_.started(); }
  Cycles now() const { return speakerTime_; }

  // Waits until the tone generator takes another tone, then queues it at
  // the speaker's time (the clock's, before the first tone). Returns false,
  // without the tone, when the run stopped first.
  bool playTone(const Tone& tone);
  void silence();
  // Lets the speaker's time go by as fast as the output takes it; before
  // the first tone, by the clock. False when the run stopped first.
  bool passTime(Cycles cycles);
  // Whether rendering waits for the output now.
  bool full() const { return ring_.size() + slackSamples_ > leadSamples_; }

  // The output's side: copies up to `count` samples out; returns how many there were.
  std::size_t take(std::int16_t* out, std::size_t count) { return ring_.pop(out, count); }
  std::size_t buffered() const { return ring_.size(); }
  // Of the tones started, how many newly sound once the output has taken
  // `samplesTaken` samples in all: their onsets lie within them. Each is
  // counted once.
  std::size_t tonesSoundingBy(std::uint64_t samplesTaken);

 private:
  bool runTo(Cycles target);

  SpeakerPace& pace_;
  const std::size_t leadSamples_;
  const std::size_t slackSamples_;
  SpeakerTimeline timeline_;
  Cycles speakerTime_ = 0;
  SampleRing<kRingSamples> ring_;
  SpeakerTimeline::SampleConsumer rendered_;
  std::uint64_t samplesPushed_ = 0;
  std::deque<std::uint64_t> onsetSamples_;  // of the tones started and not yet counted as sounding
};

}  // namespace cantorivelle
