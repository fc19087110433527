#pragma once
// The window's events: key presses into the keyboard buffer (printable
// characters from text input, so that they follow the keyboard layout),
// the close button, Alt+Enter for full screen; and waiting for them.
#include <string>

#include "hosts/sdl/wall_clock.h"
#include "hosts/sdl/window_screen.h"
#include "machine/keyboard.h"

union SDL_Event;

namespace cantorivelle {

class WindowEvents {
 public:
  // With `keysFromInput`, the keys the program reads come from redirected
  // input: presses in the window are only counted, for the timed waits.
  WindowEvents(WindowScreen& screen, bool keysFromInput) : screen_(screen), keysFromInput_(keysFromInput) {}

  KeyboardBuffer& keyboard() { return keyboard_; }
  // The close button or the display's loss ends the run as SIGTERM does.
  bool quitRequested() const { return quitRequested_; }

  // Handles what has happened; returns whether anything had.
  bool handlePending();
  // Waits until an event comes, `alsoFd` (-1: none) can be read, or `until`
  // passes; then handles what came.
  void waitUntil(WallClock::TimePoint until, int alsoFd);

 private:
  void handle(const SDL_Event& event);

  WindowScreen& screen_;
  const bool keysFromInput_;
  KeyboardBuffer keyboard_;
  std::string suppressedText_;
  bool quitRequested_ = false;
};

}  // namespace cantorivelle
