#pragma once
// The desktop machine: an SDL2 window shows the display, SDL's key events
// fill the keyboard buffer, and an audio device plays the speaker.
//
// Threads: the program runs on the main thread, which also handles the
// window's events whenever the program reads a key or waits. The speaker's
// timeline runs on the program thread too, in its own time, which the
// audio device paces: the program renders samples into a short ring (at
// most kSpeakerLeadSamples ahead of what the device has taken) and waits on
// a condition variable, signalled by the callback, while the ring is full.
// The callback only copies samples out of the ring; it never blocks, never
// allocates and never waits for the program. So tones join exactly as on
// the simulated machine, and a melody gives the same samples in both.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "machine/console_font.h"
#include "machine/display_services.h"
#include "hosts/sdl/window_host.h"
#include "machine/host.h"
#include "machine/keyboard.h"
#include "machine/sample_ring.h"
#include "machine/speaker_timeline.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace cantorivelle {

class SdlHost final : public WindowHost {
 public:
  // About 43 ms at 48000 Hz: enough to ride over a busy machine's scheduling
  // jitter, short enough that the end of the program silences the speaker at
  // once to the ear. A tone after silence still starts within one device
  // buffer, since the ring is empty then.
  static constexpr std::size_t kSpeakerLeadSamples = 2048;

  // Opens the window and the audio device. Throws NoDisplayError without a display.
  explicit SdlHost(const ConsoleFont& font);
  ~SdlHost() override;

  void attach(const DisplayServices& display) override { display_ = &display; }
  void onSamples(SpeakerTimeline::SampleConsumer consumer) override { consumer_ = std::move(consumer); }
  void closeAudio() override;

  Cycles now() override;
  void waitForKeyPress(Cycles deadline) override;
  std::optional<std::string> readKey() override;
  void playTone(const Tone& tone) override;
  void silenceSpeaker() override;
  void passTime(Cycles cycles) override;
  void displayChanged() override { dirty_ = true; }
  bool quitRequested() override { return quitRequested_; }

  std::uint64_t framesPresented() const override { return framesPresented_; }

  // The audio device's side: the next `count` samples it plays.
  void fillAudio(std::int16_t* out, std::size_t count);

 private:
  void openWindow();
  void openAudio();
  void handleEvent(const SDL_Event& event);
  // Handles what has happened and shows any change; first waits up to
  // `timeoutMs` for an event.
  void pumpEvents(int timeoutMs);
  // Waits at most a millisecond for something to happen, and handles it.
  void idleForEvents();
  void present();
  void drainRecording();
  bool inputAvailable(int timeoutMs);
  // Runs the speaker's timeline to `target` as fast as the device takes it.
  void runSpeakerTo(Cycles target);
  std::chrono::steady_clock::time_point timeOf(Cycles cycle) const;

  const ConsoleFont& font_;
  const DisplayServices* display_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* graphicsTexture_ = nullptr;
  SDL_Texture* textTexture_ = nullptr;
  std::vector<std::uint32_t> pixels_;
  bool dirty_ = true;
  bool shownBlink_ = true;
  bool fullScreen_ = false;
  bool quitRequested_ = false;
  std::uint64_t framesPresented_ = 0;

  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastPump_;
  int displayFd_ = -1;
  KeyboardBuffer keyboard_;
  std::string suppressedText_;
  bool inputRedirected_ = false;
  std::vector<char> inputBuffer_;
  std::size_t inputPos_ = 0;
  bool inputEnded_ = false;

  SpeakerTimeline speaker_;
  Cycles speakerTime_ = 0;  // the speaker's own clock, paced by the device once it sounds
  SampleRing<4096> toDevice_;
  SampleRing<1 << 17> recorded_;
  std::mutex deviceMutex_;
  std::condition_variable deviceTook_;
  SpeakerTimeline::SampleConsumer consumer_;

  std::uint32_t audioDevice_ = 0;
  std::thread silentDevice_;  // plays into nothing by the clock when there is no sound card
  std::atomic<bool> silentDeviceRunning_{false};
};

}  // namespace cantorivelle
