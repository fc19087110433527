#include "hosts/sdl/speaker_device.h"

#include <SDL.h>
#include <dlfcn.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <iostream>
#include <thread>

#include "hosts/sdl/held_back_output.h"

namespace cantorivelle {
namespace {

constexpr int kAudioFrames = 512;
constexpr auto kCloseWait = std::chrono::milliseconds(250);  // the longest the last samples may take to play
constexpr int kAudioNice = -10;  // when real-time scheduling is not allowed, what a user may still be granted

// ALSA prints its own lines for what SDL tries and for each recovered
// underrun; the program says what matters itself. SDL loads ALSA, when it
// does, by name at run time, so its error handler is found the same way.
void quietAlsaHandler(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsaMessages() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (const auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(quietAlsaHandler);
  dlclose(alsa);  // only drops the count this lookup added
}

void audioCallback(void* device, Uint8* stream, int bytes) {
  static_cast<SpeakerDevice*>(device)->fill(reinterpret_cast<std::int16_t*>(stream),
                                            static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
}

}  // namespace

SpeakerDevice::SpeakerDevice(SpeakerPace& pace) {
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(BandLimitedSynth::kDefaultRateHz);
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kAudioFrames;
  wanted.callback = audioCallback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  {
    HeldBackOutput libraryComplaints;  // without a sound card, the program's one warning says it all
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    }
    if (audioDevice_ != 0) libraryComplaints.show();
  }
  silenceAlsaMessages();
  const auto rateHz = static_cast<std::uint32_t>(audioDevice_ != 0 ? obtained.freq : wanted.freq);
  speaker_.emplace(pace, PacedSpeaker::Pacing{kLeadSamples, kAudioFrames / 4, kAheadSamples}, rateHz);
  speaker_->onRendered([this](const std::int16_t*, std::size_t) { resume(); });
  if (audioDevice_ != 0) {
    SDL_PauseAudioDevice(audioDevice_, 0);
  } else {
    std::cerr << "cantorivelle: warning: no sound (" << SDL_GetError() << "); tones keep their time in silence\n";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);  // its driver's threads would look for a card ten times a second
    silentDevice_ = std::make_unique<SilentDevice>(rateHz, [this](std::int16_t* out, std::size_t count) {
      fill(out, count);
    });
  }
  park();  // nothing sounds yet
}

SpeakerDevice::~SpeakerDevice() { close(); }

void SpeakerDevice::park() {
  if (parked_) return;
  if (audioDevice_ != 0) SDL_LockAudioDevice(audioDevice_);
  if (silentDevice_) silentDevice_->park();
  parked_ = true;
}

void SpeakerDevice::resume() {
  if (!parked_) return;
  parked_ = false;
  if (audioDevice_ != 0) SDL_UnlockAudioDevice(audioDevice_);
  if (silentDevice_) silentDevice_->resume();
}

std::optional<WallClock::TimePoint> SpeakerDevice::idle() {
  const std::size_t left = speaker_->buffered();
  if (left == 0) {
    park();
    return std::nullopt;
  }
  // Looks again once the device has played what it has, and a buffer more.
  return std::chrono::steady_clock::now() +
         std::chrono::microseconds((left + kAudioFrames) * 1000000 / speaker_->rateHz());
}

void SpeakerDevice::close() {
  if (audioDevice_ == 0 && !silentDevice_) return;
  speaker_->silence();  // whatever ended the run, the sound ends here: running dry is no gap
  resume();
  // What the speaker was given up to the end still plays, then the device
  // closes. Looking once a quarter buffer keeps the wait bounded even if the
  // device stops taking samples.
  const auto giveUp = std::chrono::steady_clock::now() + kCloseWait;
  const auto look = std::chrono::microseconds(kAudioFrames / 4 * 1000000 / speaker_->rateHz());
  while (speaker_->buffered() > 0 && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(look);
  if (audioDevice_ != 0) {
    SDL_CloseAudioDevice(audioDevice_);
    audioDevice_ = 0;
  }
  silentDevice_.reset();
  drainRecording();
}

// Runs on the audio thread: copies out what the program rendered; silence
// when there is nothing.
void SpeakerDevice::fill(std::int16_t* out, std::size_t count) {
  if (audioThread_.load(std::memory_order_relaxed) == 0) audioThread_.store(gettid(), std::memory_order_relaxed);
  const std::size_t taken = speaker_->playOut(out, count);
  std::fill(out + taken, out + count, std::int16_t{0});
  if (taken > 0) {
    if (const std::size_t dropped = recorded_.push(out, taken)) samplesLost_.fetch_add(dropped, std::memory_order_relaxed);
    samplesTaken_.fetch_add(taken, std::memory_order_relaxed);
    takes_.fetch_add(1, std::memory_order_release);
    takes_.notify_all();
  }
}

void SpeakerDevice::waitForDevice() {
  // The count is read before the ring, so a take in between ends the wait at once.
  const std::uint32_t seen = takes_.load(std::memory_order_acquire);
  if (speaker_->full()) takes_.wait(seen, std::memory_order_acquire);
}

// On the program thread, once the audio thread is known: a low real-time
// priority (reset in any child process), or else a lower nice value, or
// else nothing, as the system allows. SDL asks for a high priority too, but
// only as a nice value, which a busy machine's other processes share.
void SpeakerDevice::raiseAudioThreadPriority() {
  const pid_t thread = audioThread_.load(std::memory_order_relaxed);
  if (priorityRaised_ || thread == 0) return;
  priorityRaised_ = true;
  sched_param realTime{};
  realTime.sched_priority = sched_get_priority_min(SCHED_RR);
  if (sched_setscheduler(thread, SCHED_RR | SCHED_RESET_ON_FORK, &realTime) == 0) return;
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
  if (errno == 0 && nice > kAudioNice) setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kAudioNice);
}

void SpeakerDevice::drainRecording() {
  raiseAudioThreadPriority();
  recorded_.drain([this](const std::int16_t* samples, std::size_t count) {
    if (consumer_) consumer_(samples, count);
  });
}

}  // namespace cantorivelle
