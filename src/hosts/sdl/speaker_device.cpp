#include "hosts/sdl/speaker_device.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <iostream>

#include "hosts/sdl/held_back_output.h"

namespace cantorivelle {
namespace {

constexpr int kAudioFrames = 512;
constexpr auto kDeviceWait = std::chrono::milliseconds(10);  // longest wait for the device before looking at the window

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

SpeakerDevice::SpeakerDevice(WhileWaiting whileWaiting) : whileWaiting_(std::move(whileWaiting)) {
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
  if (audioDevice_ != 0) speaker_ = SpeakerTimeline(static_cast<std::uint32_t>(obtained.freq));
  speaker_.onSamples([this](const std::int16_t* samples, std::size_t count) {
    toDevice_.push(samples, count);
    resume();
  });
  if (audioDevice_ != 0) {
    SDL_PauseAudioDevice(audioDevice_, 0);
  } else {
    std::cerr << "cantorivelle: warning: no sound (" << SDL_GetError() << "); tones keep their time in silence\n";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);  // its driver's threads would look for a card ten times a second
    silentDevice_ = std::make_unique<SilentDevice>(speaker_.rateHz(), [this](std::int16_t* out, std::size_t count) {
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
  const std::size_t left = toDevice_.size();
  if (left == 0) {
    park();
    return std::nullopt;
  }
  // Looks again once the device has played what it has, and a buffer more.
  return std::chrono::steady_clock::now() +
         std::chrono::microseconds((left + kAudioFrames) * 1000000 / speaker_.rateHz());
}

void SpeakerDevice::close() {
  if (audioDevice_ == 0 && !silentDevice_) return;
  resume();
  // What the speaker was given up to the end still plays, then the device closes.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  while (toDevice_.size() > 0 && std::chrono::steady_clock::now() < giveUp) {
    std::unique_lock lock(deviceMutex_);
    deviceTook_.wait_for(lock, kDeviceWait);
  }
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
  const std::size_t taken = toDevice_.pop(out, count);
  std::fill(out + taken, out + count, std::int16_t{0});
  if (taken > 0) {
    recorded_.push(out, taken);
    samplesTaken_.fetch_add(taken, std::memory_order_relaxed);
    {
      std::lock_guard lock(deviceMutex_);  // pairs with the waiter's check
    }
    deviceTook_.notify_all();
  }
}

void SpeakerDevice::drainRecording() {
  recorded_.drain([this](const std::int16_t* samples, std::size_t count) {
    if (consumer_) consumer_(samples, count);
  });
}

bool SpeakerDevice::runTo(Cycles target) {
  while (speakerTime_ < target) {
    const std::size_t buffered = toDevice_.size();
    if (buffered + kAudioFrames / 4 > kLeadSamples) {
      {
        std::unique_lock lock(deviceMutex_);
        deviceTook_.wait_for(lock, kDeviceWait,
                             [&] { return toDevice_.size() + kAudioFrames / 4 <= kLeadSamples; });
      }
      if (!whileWaiting_()) return false;
      continue;
    }
    const Cycles step = std::min(target, speaker_.limitForSamples(kLeadSamples - buffered));
    speaker_.advanceTo(step);
    speakerTime_ = step;
  }
  return true;
}

void SpeakerDevice::playTone(const Tone& tone, Cycles clockNow) {
  if (!speaker_.started()) {
    // Until the first tone the speaker simply follows the clock.
    speakerTime_ = std::max(speakerTime_, clockNow);
    speaker_.advanceTo(speakerTime_);
  }
  while (!speaker_.readyForTone()) {
    if (!runTo(speaker_.nextBoundary())) return;
  }
  speaker_.queueTone(tone);
}

void SpeakerDevice::silence() {
  speaker_.silence();
  speaker_.flush();
}

}  // namespace cantorivelle
