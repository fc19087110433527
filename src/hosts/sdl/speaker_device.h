#pragma once
// The speaker on the audio device: the paced speaker, with the device as
// its output.
//
// Threads: the speaker's timeline runs on the program thread, in its own
// time, which the device paces: the program renders samples into the paced
// speaker's ring (while a melody plays up to kAheadSamples ahead of what the
// device has taken, otherwise kLeadSamples) and, while the ring is full,
// waits on the count of the device's takes (std::atomic wait), which the
// callback bumps and notifies. The callback only copies samples out of the
// ring and into the recording ring, and counts the gaps; it never takes a
// lock, never blocks, never allocates and never waits for the program.
// While the ring holds samples the device takes some every buffer, so a
// wait lasts about a buffer. The audio thread's priority is raised where
// the system allows it, so that a busy machine delays it less.
//
// While nothing sounds the device is parked: the program thread holds the
// device's lock, so that SDL's audio thread sleeps instead of feeding
// silence a hundred times a second. The first samples rendered free it.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "hosts/sdl/silent_device.h"
#include "hosts/sdl/wall_clock.h"
#include "machine/paced_speaker.h"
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
  // About 0.7 s at 48000 Hz: a melody rides over the program thread being
  // kept from running that long. What is seen is not ahead of what is heard
  // by more than the short lead, since the program catches up before it does
  // anything else.
  static constexpr std::size_t kAheadSamples = 32768;

  // Opens the sound card, or without one warns once and plays into nothing.
  // The speaker waits through `pace`, whose waitForOutput calls waitForDevice().
  explicit SpeakerDevice(SpeakerPace& pace);
  ~SpeakerDevice();
  SpeakerDevice(const SpeakerDevice&) = delete;
  SpeakerDevice& operator=(const SpeakerDevice&) = delete;

  // Receives what the device has played, on the program thread.
  void onSamples(SpeakerTimeline::SampleConsumer consumer) { consumer_ = std::move(consumer); }
  PacedSpeaker& speaker() { return *speaker_; }

  // Sleeps until the device takes samples, when the speaker's ring is full.
  void waitForDevice();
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
  // Samples the device played that the recording had no room for, so that
  // the consumer never got them.
  std::uint64_t samplesLost() const { return samplesLost_.load(std::memory_order_relaxed); }
  // Times the device ran dry in the middle of the sound and played silence instead.
  std::uint64_t gaps() const { return speaker_->gaps(); }

 private:
  void park();
  void resume();
  void raiseAudioThreadPriority();

  std::optional<PacedSpeaker> speaker_;
  SampleRing<1 << 17> recorded_;
  SpeakerTimeline::SampleConsumer consumer_;
  std::atomic<std::uint64_t> samplesTaken_{0};
  std::atomic<std::uint64_t> samplesLost_{0};
  std::atomic<pid_t> audioThread_{0};  // the audio thread's id, told by its first callback
  bool priorityRaised_ = false;
  std::atomic<std::uint32_t> takes_{0};  // 32 bits: the platform's own wait word, so notify takes no lock

  std::uint32_t audioDevice_ = 0;
  std::unique_ptr<SilentDevice> silentDevice_;
  bool parked_ = false;
};

}  // namespace cantorivelle
