#pragma once
// The speaker on the audio device.
//
// Threads: the speaker's timeline runs on the program thread, in its own
// time, which the device paces: the program renders samples into a short
// ring (at most kLeadSamples ahead of what the device has taken) and waits
// on a condition variable, signalled by the callback, while the ring is
// full. The callback only copies samples out of the ring; it never blocks,
// never allocates and never waits for the program. So tones join exactly as
// on the simulated machine, and a melody gives the same samples in both.
//
// While nothing sounds the device is parked: the program thread holds the
// device's lock, so that SDL's audio thread sleeps instead of feeding
// silence a hundred times a second. The first samples pushed free it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "hosts/sdl/silent_device.h"
#include "hosts/sdl/wall_clock.h"
#include "machine/sample_ring.h"
#include "machine/speaker_timeline.h"

namespace cantorivelle {

class SpeakerDevice {
 public:
  // About 43 ms at 48000 Hz: enough to ride over a busy machine's scheduling
  // jitter, short enough that the end of the program silences the speaker at
  // once to the ear. A tone after silence still starts within one device
  // buffer, since the ring is empty then.
  static constexpr std::size_t kLeadSamples = 2048;

  // Called while the program waits for the device: handles the window and
  // says whether the run goes on.
  using WhileWaiting = std::function<bool()>;

  // Opens the sound card, or without one warns once and plays into nothing.
  explicit SpeakerDevice(WhileWaiting whileWaiting);
  ~SpeakerDevice();
  SpeakerDevice(const SpeakerDevice&) = delete;
  SpeakerDevice& operator=(const SpeakerDevice&) = delete;

  void onSamples(SpeakerTimeline::SampleConsumer consumer) { consumer_ = std::move(consumer); }
  bool started() const { return speaker_.started(); }

  // Waits until the tone generator takes another tone, then queues it at
  // the speaker's time (the clock's, `clockNow`, before the first tone).
  void playTone(const Tone& tone, Cycles clockNow);
  void silence();
  // Lets the speaker's time go by, as fast as the device takes it.
  void passTime(Cycles cycles) { runTo(speakerTime_ + cycles); }

  // Hands what the device has played to the consumer.
  void drainRecording();
  // The program thread is about to sleep: parks the device if it has
  // nothing left to play, or says when to look again.
  std::optional<WallClock::TimePoint> idle();
  // Lets the device play what it was given, then closes it; the last
  // samples go to the consumer.
  void close();

  // The audio device's side: the next `count` samples it plays.
  void fill(std::int16_t* out, std::size_t count);
  // Samples the device has taken from the ring, for measuring how soon a tone reaches it.
  std::uint64_t samplesTaken() const { return samplesTaken_.load(std::memory_order_relaxed); }

 private:
  // Runs the speaker's timeline to `target`; false when the run stopped first.
  bool runTo(Cycles target);
  void park();
  void resume();

  WhileWaiting whileWaiting_;
  SpeakerTimeline speaker_;
  Cycles speakerTime_ = 0;  // the speaker's own clock, paced by the device once it sounds
  SampleRing<4096> toDevice_;
  SampleRing<1 << 17> recorded_;
  std::mutex deviceMutex_;
  std::condition_variable deviceTook_;
  SpeakerTimeline::SampleConsumer consumer_;
  std::atomic<std::uint64_t> samplesTaken_{0};

  std::uint32_t audioDevice_ = 0;
  std::unique_ptr<SilentDevice> silentDevice_;
  bool parked_ = false;
};

}  // namespace cantorivelle
