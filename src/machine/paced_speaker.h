#pragma once
// The speaker played live: its timeline runs in its own time, paced by an
// audio output. The program renders samples into a ring ahead of what the
// output has taken, and waits while the ring is full. So tones join exactly
// as on the simulated machine, and a melody gives the same samples in the
// window and the page as headless. Until the first tone the speaker simply
// follows the host's clock.
//
// How far ahead: while the program only sounds (tones and the time between
// them, as a melody plays), up to `aheadSamples`, so that a busy machine
// that keeps the program from running for a while does not starve the
// output. As soon as it does anything else (silences the speaker, draws,
// reads a key), catchUp() brings the ring back within `leadSamples`, so
// what is seen and what is heard keep the short lead's distance.
//
// The output counts its gaps: each time it had to play a sample that was
// not rendered yet, in the middle of the sound. Running dry after the
// program turned to something else (a silence, a key) is no gap.
//
// Threads: everything but take(), playOut(), buffered() and gaps() runs on
// the program thread, with the pace's calls. The output's side may run on
// another thread (an audio callback): it only copies samples out of the
// lock-free ring and reads one atomic word, and never blocks or allocates.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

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
  static constexpr std::size_t kRingSamples = 1 << 16;

  struct Pacing {
    std::size_t leadSamples;   // how far the ring runs ahead of the output while the program does other things
    std::size_t slackSamples;  // rendering waits for this much room, not for every sample
    std::size_t aheadSamples;  // how far it may run ahead while the program only sounds (at least the lead)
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
  // Ends the sound: the output may run dry once it has played the rest.
  void silence();
  // Lets the speaker's time go by as fast as the output takes it; before
  // the first tone, by the clock. False when the run stopped first.
  bool passTime(Cycles cycles);
  // The program turns to something other than its sound: the output may
  // run dry after what was rendered, and this waits until the ring is back
  // within the lead. False when the run must stop (the ring is then left as it is).
  bool catchUp();
  // Whether rendering waits for the output now.
  bool full() const { return ring_.size() > waitAbove_; }

  // The output's side: copies up to `count` samples out; returns how many there were.
  std::size_t take(std::int16_t* out, std::size_t count) { return ring_.pop(out, count); }
  // The output's side when it must play `count` samples now: as take(), and
  // a shortfall in the middle of the sound counts as a gap.
  std::size_t playOut(std::int16_t* out, std::size_t count);
  std::size_t buffered() const { return ring_.size(); }
  // Of the tones started, how many newly sound once the output has taken
  // `samplesTaken` samples in all: their onsets lie within them. Each is
  // counted once.
  std::size_t tonesSoundingBy(std::uint64_t samplesTaken);
  // The gaps the output played so far; one gap may span several playOut calls.
  std::uint64_t gaps() const { return gaps_.load(std::memory_order_relaxed); }

 private:
  // Where the output may run dry, in the ring's positions: one word, so the
  // output reads it at once. Paused at p: anywhere from p on. Sounding
  // since p: only at p itself, before the first sample of the new stretch.
  static constexpr std::uint64_t kPausedBit = 1;
  static std::uint64_t dryMark(std::size_t position, bool paused) {
    return (static_cast<std::uint64_t>(position) << 1) | (paused ? kPausedBit : 0);
  }
  bool runTo(Cycles target);
  void markStretch(bool paused);
  bool dryIsGap(std::size_t position) const;

  SpeakerPace& pace_;
  const std::size_t leadSamples_;
  const std::size_t slackSamples_;
  const std::size_t aheadSamples_;
  std::size_t waitAbove_;  // the ring size that full() waits above
  SpeakerTimeline timeline_;
  Cycles speakerTime_ = 0;
  std::unique_ptr<SampleRing<kRingSamples>> ringStore_ = std::make_unique<SampleRing<kRingSamples>>();  // too big for a stack
  SampleRing<kRingSamples>& ring_ = *ringStore_;
  SpeakerTimeline::SampleConsumer rendered_;
  std::uint64_t samplesPushed_ = 0;
  std::deque<std::uint64_t> onsetSamples_;  // of the tones started and not yet counted as sounding

  bool paused_ = true;          // the program side's view of dryMark_
  bool endingSound_ = false;    // the samples going in are a silence's tail
  std::atomic<std::uint64_t> dryMark_{dryMark(0, true)};
  bool inGap_ = false;          // the output's side: its last call came up short mid-sound
  std::atomic<std::uint64_t> gaps_{0};
};

}  // namespace cantorivelle
