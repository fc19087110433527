#pragma once
// The desktop machine: an SDL2 window shows the display, SDL's key events
// fill the keyboard buffer, and an audio device plays the speaker.
//
// The program runs on the main thread, which also handles the window's
// events whenever the program reads a key or waits. While the program is
// busy (keys from a pipe, a melody) the window is looked after once a
// refresh; when it waits, the thread sleeps until the next event or the
// next deadline. The speaker is paced by the audio device, and waits for
// it (or, before the first tone, for the clock) through this host.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hosts/byte_input.h"
#include "hosts/sdl/speaker_device.h"
#include "hosts/sdl/wait_announcer.h"
#include "hosts/sdl/wall_clock.h"
#include "hosts/sdl/window_events.h"
#include "hosts/sdl/window_host.h"
#include "hosts/sdl/window_screen.h"

namespace cantorivelle {

// A message in a dialog of its own, with no window open: SDL's video starts
// for it and ends after it. False, at once, without a display.
bool showMessageAlone(MessageKind kind, const std::string& text);

class SdlHost final : public WindowHost, private SpeakerPace {
 public:
  // Opens the window and the audio device. Throws NoDisplayError without a display.
  SdlHost(const ConsoleFont& font, const WindowOptions& options);
  ~SdlHost() override;

  void attach(const DisplayServices& display) override { display_ = &display; }
  void onSamples(SpeakerTimeline::SampleConsumer consumer) override { speaker_->onSamples(std::move(consumer)); }
  void closeAudio() override { speaker_->close(); }
  std::uint64_t framesPresented() const override { return screen_->framesPresented(); }
  bool keysEnded() const override { return input_ && input_->ended(); }
  std::uint64_t samplesTaken() const { return speaker_->samplesTaken(); }
  std::uint64_t samplesLost() const override { return speaker_->samplesLost(); }
  std::uint64_t soundGaps() const override { return speaker_->gaps(); }
  void setDocumentName(const std::string& name) override;
  void showMessage(MessageKind kind, const std::string& text) override;

  Cycles now() override { return clock_.now(); }
  void waitForKeyPress(Cycles deadline) override;
  std::optional<std::string> readKey() override;
  // Sounding, the speaker may run far ahead of the device; anything else
  // first brings it back within its short lead (catchUp).
  void playTone(const Tone& tone) override { speaker_->speaker().playTone(tone); }
  void silenceSpeaker() override;
  void passTime(Cycles cycles) override { speaker_->speaker().passTime(cycles); }
  void displayChanged() override;
  bool quitRequested() override { return events_->quitRequested(); }
  void watchDevice(int fd, std::function<bool()> readable) override { events_->watchDevice(fd, std::move(readable)); }
  std::optional<EditKey> takeEditKey() override { return events_->takeEditKey(); }
  void passTimedWaits() override { passTimedWaits_ = true; }

 private:
  Cycles clockNow() override { return now(); }
  bool waitForOutput() override;
  bool waitForClock(Cycles deadline) override;
  // Handles the window's events, hands on what the device played and shows
  // any change; while the program is busy, once a refresh at most.
  void service();
  void serviceIfDue() {
    if (std::chrono::steady_clock::now() >= nextService_) service();
  }
  void present();
  // Tells of each tone whose onset the device has now taken.
  void followTones();
  // Shows any change, then sleeps until an event comes, `deadline` passes
  // or (with `withInput`) redirected input can be read.
  void idleUntil(Cycles deadline, bool withInput);
  bool inputReadable();
  std::optional<std::string> readRedirectedByte();

  WallClock clock_;
  const DisplayServices* display_ = nullptr;
  std::optional<ByteInput> input_;  // redirected standard input, when it is
  std::unique_ptr<WindowScreen> screen_;
  std::unique_ptr<WindowEvents> events_;
  std::unique_ptr<SpeakerDevice> speaker_;
  WallClock::TimePoint nextService_{};
  WaitAnnouncer waitAnnouncer_;
  bool passTimedWaits_ = false;
};

}  // namespace cantorivelle
