#pragma once
// What a host gives the machine: time, key presses and a speaker. The
// simulated host (hosts/sim), the desktop window (hosts/sdl) and the web page
// (hosts/web) each implement it; the program never sees which one it runs on.
#include <functional>
#include <optional>
#include <string>

#include "machine/pc_timer.h"
#include "machine/tone_generator.h"

namespace cantorivelle {

class Host {
 public:
  virtual ~Host() = default;

  // The clock in timer input cycles; its ticks are the PC's clock ticks.
  virtual Cycles now() = 0;
  // Returns at `deadline` (kNever: no limit) or at the first key press that
  // happens after the call, whichever comes first. The press stays buffered.
  virtual void waitForKeyPress(Cycles deadline) = 0;
  // The oldest key text, or an empty text when none is waiting (a host may
  // first sleep a moment for one, instead of being polled in a busy loop).
  // When input is redirected, one byte of it, waiting for it; nothing at its end.
  virtual std::optional<std::string> readKey() = 0;
  // Waits until the tone generator takes another tone, then queues it.
  virtual void playTone(const Tone& tone) = 0;
  virtual void silenceSpeaker() = 0;
  // Lets time go by while the program is busy counting.
  virtual void passTime(Cycles cycles) = 0;
  // The display's content or mode changed.
  virtual void displayChanged() = 0;
  // The user closed the window or interrupted the program: it ends as
  // endProgram ends it, at the next call it makes.
  virtual bool quitRequested() { return false; }

  // Called as each tone starts to sound, by the host's own timing of it:
  // the simulated clock, or where the sound device has come to. Lets the
  // wiring follow playback without the program knowing.
  void onToneStarted(std::function<void()> observer) { toneStarted_ = std::move(observer); }

 protected:
  void toneStarted() const {
    if (toneStarted_) toneStarted_();
  }

 private:
  std::function<void()> toneStarted_;
};

}  // namespace cantorivelle
