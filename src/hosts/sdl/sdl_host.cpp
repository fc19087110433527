#include "hosts/sdl/sdl_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

#include "hosts/sdl/held_back_output.h"
#include "machine/screen_image.h"
#include "hosts/sdl/sdl_keymap.h"
#include "machine/text_renderer.h"

namespace cantorivelle {
namespace {

constexpr int kAudioFrames = 512;
constexpr int kPollMs = 10;             // longest stretch without handling window events
constexpr int kIdleReadMs = 1;          // how long an empty readKey may wait for an event
constexpr auto kPumpPeriod = std::chrono::milliseconds(50);  // for events that do not come through the display socket
constexpr auto kSilentDevicePeriod = std::chrono::milliseconds(5);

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

void audioCallback(void* host, Uint8* stream, int bytes) {
  static_cast<SdlHost*>(host)->fillAudio(reinterpret_cast<std::int16_t*>(stream),
                                         static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
}

// Standard input counts as redirected when it is a pipe, a file or a socket;
// a terminal, or /dev/null as a desktop launcher gives it, is not.
bool standardInputRedirected() {
  struct stat status {};
  if (fstat(STDIN_FILENO, &status) != 0) return false;
  return S_ISFIFO(status.st_mode) || S_ISREG(status.st_mode) || S_ISSOCK(status.st_mode);
}

// The largest 4:3 picture that fits the window, centred.
SDL_Rect pictureArea(int windowWidth, int windowHeight) {
  SDL_Rect area{0, 0, windowWidth, windowHeight};
  if (windowWidth * 3 > windowHeight * 4) {
    area.w = windowHeight * 4 / 3;
  } else {
    area.h = windowWidth * 3 / 4;
  }
  area.x = (windowWidth - area.w) / 2;
  area.y = (windowHeight - area.h) / 2;
  return area;
}

}  // namespace

SdlHost::SdlHost(const ConsoleFont& font)
    : font_(font), start_(std::chrono::steady_clock::now()), inputRedirected_(standardInputRedirected()) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // One scaled picture, redrawn only when it changes: the software renderer
  // does it in a fraction of a millisecond and spares a GPU driver's memory.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  {
    HeldBackOutput libraryComplaints;  // without a display, the program's message comes first
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw NoDisplayError(SDL_GetError());
    // SDL falls back to drawing into memory when no display answers; a window
    // nobody can see is no window, unless that driver was asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver();
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && (requested == nullptr || driver != requested)) {
      SDL_Quit();
      throw NoDisplayError("no X11 or Wayland display");
    }
    libraryComplaints.show();
  }
  openWindow();
  openAudio();
}

SdlHost::~SdlHost() {
  closeAudio();
  if (graphicsTexture_) SDL_DestroyTexture(graphicsTexture_);
  if (textTexture_) SDL_DestroyTexture(textTexture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void SdlHost::openWindow() {
  int width = 2 * Framebuffer::kWidth;
  int height = 2 * Framebuffer::kHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && (usable.w < width || usable.h < height)) {
    const double scale = std::min(usable.w / 640.0, usable.h / 480.0) * 0.95;
    width = std::max(320, static_cast<int>(640 * scale));
    height = width * 3 / 4;
  }
  window_ = SDL_CreateWindow("Cantorivelle", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) throw NoDisplayError(SDL_GetError());
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) throw NoDisplayError(SDL_GetError());
  graphicsTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                       Framebuffer::kWidth, Framebuffer::kHeight);
  textTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                   kTextPixelWidth, kTextPixelHeight);
  if (graphicsTexture_ == nullptr || textTexture_ == nullptr) throw NoDisplayError(SDL_GetError());
  pixels_.resize(static_cast<std::size_t>(kTextPixelWidth) * kTextPixelHeight);
  SDL_StartTextInput();

  // An idle editor sleeps on the display server's socket, and has SDL look
  // at its events only when something arrived, or now and then.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    displayFd_ = ConnectionNumber(info.info.x11.display);
  }
}

void SdlHost::openAudio() {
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
  if (audioDevice_ != 0) {
    speaker_ = SpeakerTimeline(static_cast<std::uint32_t>(obtained.freq));
    speaker_.onSamples([this](const std::int16_t* samples, std::size_t count) { toDevice_.push(samples, count); });
    SDL_PauseAudioDevice(audioDevice_, 0);
    return;
  }
  speaker_.onSamples([this](const std::int16_t* samples, std::size_t count) { toDevice_.push(samples, count); });
  std::cerr << "cantorivelle: warning: no sound (" << SDL_GetError() << "); tones keep their time in silence\n";
  // Without a sound card the speaker still runs, paced by the clock.
  silentDeviceRunning_ = true;
  silentDevice_ = std::thread([this] {
    std::vector<std::int16_t> block(kAudioFrames);
    const auto begin = std::chrono::steady_clock::now();
    std::uint64_t played = 0;
    while (silentDeviceRunning_) {
      std::this_thread::sleep_for(kSilentDevicePeriod);
      const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
      const std::uint64_t due = static_cast<std::uint64_t>(elapsed.count()) * speaker_.rateHz() / 1000000;
      while (played < due) {
        const std::size_t count = std::min<std::uint64_t>(block.size(), due - played);
        fillAudio(block.data(), count);
        played += count;
      }
    }
  });
}

void SdlHost::closeAudio() {
  // What the speaker was given up to the end still plays, then the device closes.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  while (toDevice_.size() > 0 && std::chrono::steady_clock::now() < giveUp && (audioDevice_ || silentDevice_.joinable())) {
    std::unique_lock lock(deviceMutex_);
    deviceTook_.wait_for(lock, std::chrono::milliseconds(kPollMs));
  }
  if (audioDevice_ != 0) {
    SDL_CloseAudioDevice(audioDevice_);
    audioDevice_ = 0;
  }
  if (silentDevice_.joinable()) {
    silentDeviceRunning_ = false;
    silentDevice_.join();
  }
  drainRecording();
}

// Runs on the audio thread: copies out what the program rendered; silence
// when there is nothing.
void SdlHost::fillAudio(std::int16_t* out, std::size_t count) {
  const std::size_t taken = toDevice_.pop(out, count);
  std::fill(out + taken, out + count, std::int16_t{0});
  if (taken > 0) {
    recorded_.push(out, taken);
    {
      std::lock_guard lock(deviceMutex_);  // pairs with the waiter's check
    }
    deviceTook_.notify_all();
  }
}

void SdlHost::drainRecording() {
  recorded_.drain([this](const std::int16_t* samples, std::size_t count) {
    if (consumer_) consumer_(samples, count);
  });
}

void SdlHost::runSpeakerTo(Cycles target) {
  while (speakerTime_ < target && !quitRequested_) {
    const std::size_t buffered = toDevice_.size();
    if (buffered + kAudioFrames / 4 > kSpeakerLeadSamples) {
      {
        std::unique_lock lock(deviceMutex_);
        deviceTook_.wait_for(lock, std::chrono::milliseconds(kPollMs),
                             [&] { return toDevice_.size() + kAudioFrames / 4 <= kSpeakerLeadSamples; });
      }
      pumpEvents(0);
      continue;
    }
    const Cycles step = std::min(target, speaker_.limitForSamples(kSpeakerLeadSamples - buffered));
    speaker_.advanceTo(step);
    speakerTime_ = step;
  }
}

Cycles SdlHost::now() {
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_);
  // Whole seconds and the rest apart, so that no product overflows 64 bits.
  const auto ns = static_cast<std::uint64_t>(elapsed.count());
  return ns / 1000000000u * kTimerInputHz + ns % 1000000000u * kTimerInputHz / 1000000000u;
}

std::chrono::steady_clock::time_point SdlHost::timeOf(Cycles cycle) const {
  const auto nanoseconds =
      static_cast<std::int64_t>(cycle / kTimerInputHz * 1000000000u + cycle % kTimerInputHz * 1000000000u / kTimerInputHz);
  return start_ + std::chrono::nanoseconds(nanoseconds);
}

void SdlHost::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quitRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      dirty_ = true;
      break;
    case SDL_KEYDOWN: {
      if (isFullScreenToggle(event.key.keysym)) {
        fullScreen_ = !fullScreen_;
        SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        dirty_ = true;
        suppressedText_.clear();
        break;
      }
      const KeyDownTranslation key = translateKeyDown(event.key.keysym);
      suppressedText_ = key.suppressedText;
      if (inputRedirected_) {
        keyboard_.press("");  // the keys the program reads come from standard input then
      } else if (key.kind == KeyDownTranslation::Kind::entry) {
        keyboard_.press(key.text);
      } else {
        keyboard_.press("");  // counted now; its text arrives with the text input event
      }
      break;
    }
    case SDL_TEXTINPUT: {
      const std::string text = event.text.text;
      if (!suppressedText_.empty() && text == suppressedText_) {
        suppressedText_.clear();
        break;
      }
      suppressedText_.clear();
      if (inputRedirected_) break;
      for (const char byte : textInputToCp437(event.text.text)) keyboard_.enqueue(std::string(1, byte));
      break;
    }
    default:
      break;
  }
}

void SdlHost::pumpEvents(int timeoutMs) {
  SDL_Event event;
  if (timeoutMs > 0) {
    if (SDL_WaitEventTimeout(&event, timeoutMs)) handleEvent(event);
  } else {
    SDL_PumpEvents();
  }
  // Takes what is queued without asking the display server again for each event.
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handleEvent(event);
  drainRecording();
  present();
  lastPump_ = std::chrono::steady_clock::now();
}

void SdlHost::idleForEvents() {
  if (displayFd_ < 0) {
    pumpEvents(kIdleReadMs);
    return;
  }
  pollfd display{displayFd_, POLLIN, 0};
  if (std::chrono::steady_clock::now() - lastPump_ >= kPumpPeriod || poll(&display, 1, kIdleReadMs) > 0) {
    pumpEvents(0);
  }
}

void SdlHost::present() {
  if (display_ == nullptr) return;
  const bool textMode = display_->mode() == DisplayMode::text;
  bool blink = shownBlink_;
  if (textMode) {
    blink = blinkVisible(tickAt(now()));
    if (blink != shownBlink_) {
      const auto& cells = display_->text().cells();
      dirty_ |= std::any_of(cells.begin(), cells.end(), [](const TextCell& cell) { return cell.attribute & TextCell::kBlinkBit; });
    }
  }
  if (!dirty_) return;
  dirty_ = false;
  shownBlink_ = blink;
  SDL_Texture* texture = textMode ? textTexture_ : graphicsTexture_;
  if (textMode) {
    renderText(display_->text().cells(), font_, blink, pixels_.data());
    SDL_UpdateTexture(texture, nullptr, pixels_.data(), kTextPixelWidth * 4);
  } else {
    void* target = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &target, &pitch) == 0) {
      std::uint32_t* rows = static_cast<std::uint32_t*>(target);
      if (pitch == Framebuffer::kWidth * 4) {
        expandFramebuffer(display_->graphics(), rows);
      } else {
        expandFramebuffer(display_->graphics(), pixels_.data());
        for (int y = 0; y < Framebuffer::kHeight; ++y) {
          std::copy_n(pixels_.data() + y * Framebuffer::kWidth, Framebuffer::kWidth,
                      reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target) + y * pitch));
        }
      }
      SDL_UnlockTexture(texture);
    }
  }
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const SDL_Rect area = pictureArea(width, height);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture, nullptr, &area);
  SDL_RenderPresent(renderer_);
  ++framesPresented_;
}

void SdlHost::waitForKeyPress(Cycles deadline) {
  pumpEvents(0);
  const std::uint64_t pressesBefore = keyboard_.pressCount();
  while (!quitRequested_ && keyboard_.pressCount() == pressesBefore) {
    const Cycles current = now();
    if (current >= deadline) return;
    int timeoutMs = kPollMs;
    if (deadline != kNever) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(timeOf(deadline) - timeOf(current));
      timeoutMs = static_cast<int>(std::clamp<std::int64_t>(left.count() + 1, 1, kPollMs));
    }
    pumpEvents(timeoutMs);
    if (inputRedirected_ && deadline == kNever && inputAvailable(0)) return;
  }
}

bool SdlHost::inputAvailable(int timeoutMs) {
  if (inputPos_ < inputBuffer_.size() || inputEnded_) return true;
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, timeoutMs) > 0;
}

std::optional<std::string> SdlHost::readKey() {
  if (inputRedirected_) {
    // One byte of standard input, waiting for it while the window stays alive.
    pumpEvents(0);
    while (inputPos_ == inputBuffer_.size() && !inputEnded_ && !quitRequested_) {
      if (!inputAvailable(kPollMs)) {
        pumpEvents(0);
        continue;
      }
      inputBuffer_.resize(4096);
      const ssize_t got = read(STDIN_FILENO, inputBuffer_.data(), inputBuffer_.size());
      if (got < 0 && errno == EINTR) continue;
      inputBuffer_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
      inputPos_ = 0;
      inputEnded_ = got <= 0;
    }
    if (quitRequested_) return std::string();
    if (inputPos_ == inputBuffer_.size()) return std::nullopt;
    return std::string(1, inputBuffer_[inputPos_++]);
  }
  present();  // what the last key drew goes on the screen before anything else
  if (keyboard_.empty()) idleForEvents();
  return keyboard_.take();
}

void SdlHost::playTone(const Tone& tone) {
  if (!speaker_.started()) {
    // Until the first tone the speaker simply follows the clock.
    speakerTime_ = std::max(speakerTime_, now());
    speaker_.advanceTo(speakerTime_);
  }
  while (!speaker_.readyForTone() && !quitRequested_) runSpeakerTo(speaker_.nextBoundary());
  speaker_.queueTone(tone);
}

void SdlHost::silenceSpeaker() {
  speaker_.silence();
  speaker_.flush();
}

void SdlHost::passTime(Cycles cycles) {
  if (speaker_.started()) {
    runSpeakerTo(speakerTime_ + cycles);  // the device's pace is the speaker's time
    return;
  }
  const Cycles deadline = now() + cycles;
  for (Cycles current = now(); current < deadline && !quitRequested_; current = now()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(timeOf(deadline) - timeOf(current));
    if (left.count() < 1) {
      std::this_thread::sleep_until(timeOf(deadline));
      break;
    }
    pumpEvents(static_cast<int>(std::min<std::int64_t>(left.count(), kPollMs)));
  }
}

}  // namespace cantorivelle
