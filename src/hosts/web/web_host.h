#pragma once
// The machine in a web page: a 2D canvas shows the display, the page's key
// events fill the keyboard buffer, and Web Audio plays the speaker.
//
// Everything runs on the page's one thread. The program's waits hand the
// thread back to the browser (the build's asyncify lets a wait return to the
// event loop and resume later), and key events, audio callbacks and drawing
// all happen during those waits. The speaker is the paced speaker, as in
// the window: the program renders samples into its short ring, at most
// kSpeakerLeadSamples ahead of what the audio has taken, and hands the
// page the thread while the ring is full; at each such wait the page moves
// the ring's samples on to its audio, which queues up to a second of them,
// so that a melody rides over the page's thread being kept from running.
// As soon as the program does anything but sound, it waits until the audio
// holds no more than kAudioLeadSamples, so what is seen keeps in step with
// what is heard. When the browser keeps sound off until a gesture, the ring
// is emptied by the clock instead, so every tone still takes its time.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/web/web_keymap.h"
#include "machine/console_font.h"
#include "machine/display_services.h"
#include "machine/host.h"
#include "machine/keyboard.h"
#include "machine/paced_speaker.h"
#include "machine/shown_picture.h"
#include "machine/speaker_timeline.h"

namespace cantorivelle {

// Thrown from the host's waits once the page has asked for another run: the
// run in progress is left where it stands, as a machine switched off.
struct RunAbandoned {};

class WebHost final : public Host, private SpeakerPace {
 public:
  // Enough to ride over the page's timers, which may come late by a few
  // milliseconds; the audio takes 1024 samples at a time.
  static constexpr std::size_t kSpeakerLeadSamples = 3072;
  static constexpr std::size_t kAudioBlockSamples = 1024;
  // What the audio may still hold once the program turns from its sound to anything else.
  static constexpr std::size_t kAudioLeadSamples = 4800;

  // Starts listening to the page's keys and opens its audio.
  explicit WebHost(const ConsoleFont& font);
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  // Shows this machine's display.
  void attach(const DisplayServices& display) { display_ = &display; }
  // Receives every sample the speaker plays, from the onset of the first tone on.
  void onSamples(SpeakerTimeline::SampleConsumer consumer) { consumer_ = std::move(consumer); }
  // Lets the audio play what it was given (a moment at most), then stops listening.
  void closeAudio();
  // The picture stays as the run left it, the final screen the machine kept
  // (if any) drawn: the end of a run is no blank screen.
  void holdFinalPicture(const std::optional<ScreenSnapshot>& finalScreen);
  // The next wait of the run throws RunAbandoned.
  void abandonRun();
  // Each timed wait ends as soon as its screen is shown, as a Shift press
  // would end it: a run the page starts for a melody already written.
  void passTimedWaits(bool pass) { passTimedWaits_ = pass; }

  Cycles now() override;
  void waitForKeyPress(Cycles deadline) override;
  std::optional<std::string> readKey() override;
  void playTone(const Tone& tone) override { speaker_.playTone(tone); }
  void silenceSpeaker() override;
  void passTime(Cycles cycles) override { speaker_.passTime(cycles); }
  void displayChanged() override;

  // The page's side: a key went down; whether the page keeps it from the browser.
  bool keyDown(const WebKeyEvent& event);
  // The audio's side: moves up to `count` of the next samples into audioBlock(), as
  // floats, and returns how many there were.
  std::size_t fillAudio(std::size_t count);
  const float* audioBlock() const { return audioBlock_.data(); }
  // The output has played `count` more of the samples taken: each tone whose
  // onset it has now reached is told to have started.
  void samplesPlayed(std::size_t count);

 private:
  // Shows any change, then gives the page the thread until an event comes
  // or `timeoutMs` has passed.
  void yieldToPage(int timeoutMs);
  // How long a wait with nothing typed may give the page, toward `deadline`.
  int idleWaitMs(Cycles current, Cycles deadline) const;
  void present();
  void drainByClock();
  // The program turns from its sound to something else: the sound queued ahead plays out to the short lead.
  void catchUp();
  void followTones();
  Cycles clockNow() override { return now(); }
  bool waitForOutput() override;
  bool waitForClock(Cycles deadline) override;
  std::int64_t microsecondsNow() const;

  const ConsoleFont& font_;
  const DisplayServices* display_ = nullptr;
  std::vector<std::uint32_t> pixels_;  // RGBA bytes in memory order, as the canvas takes them
  ShownPicture shown_;

  double startMs_ = 0;
  KeyboardBuffer keyboard_;
  bool abandoned_ = false;
  bool pictureHeld_ = false;
  bool passTimedWaits_ = false;

  PacedSpeaker speaker_;
  std::vector<float> audioBlock_;
  SpeakerTimeline::SampleConsumer consumer_;
  // Emptying the ring by the clock while the browser keeps sound off.
  bool drainingByClock_ = false;
  std::int64_t drainStartUs_ = 0;
  std::uint64_t drainedSamples_ = 0;
  // The samples played so far: by the page's output, or emptied by the clock.
  std::uint64_t samplesPlayed_ = 0;
};

}  // namespace cantorivelle
