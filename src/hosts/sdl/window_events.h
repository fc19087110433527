#pragma once
// The window's events: key presses into the keyboard buffer (printable
// characters from text input, so that they follow the keyboard layout),
// the close button, Alt+Enter for full screen, an ending signal; and
// waiting for them.
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "hosts/sdl/wall_clock.h"
#include "hosts/sdl/window_host.h"
#include "hosts/sdl/window_screen.h"
#include "machine/keyboard.h"

union SDL_Event;

namespace cantorivelle {

// How the program tells the window that an ending signal (SIGINT, SIGTERM,
// SIGHUP) came: a byte on `fd`, the read end of a non-blocking pipe (-1:
// none), and `requested` (null: none) true from then on.
struct EndingSignals {
  int fd = -1;
  bool (*requested)() = nullptr;
};

class WindowEvents {
 public:
  // With `keysFromInput`, the keys the program reads come from redirected
  // input: presses in the window are only counted, for the timed waits.
  WindowEvents(WindowScreen& screen, bool keysFromInput, EndingSignals ending)
      : screen_(screen), keysFromInput_(keysFromInput), ending_(ending) {}

  KeyboardBuffer& keyboard() { return keyboard_; }
  // The close button, an ending signal or the display's loss ends the run
  // as SIGTERM does.
  bool quitRequested() const {
    return quitRequested_ || (ending_.requested != nullptr && ending_.requested());
  }

  // Also waits on `fd`; `readable` is called when it can be read or hung up,
  // until it returns false.
  void watchDevice(int fd, std::function<bool()> readable) {
    deviceFd_ = fd;
    deviceReadable_ = std::move(readable);
  }
  // The last Ctrl+Z or Ctrl+Shift+Z, once the keys typed before it are read.
  std::optional<EditKey> takeEditKey() {
    if (entriesBeforeEditKey_ > 0) return std::nullopt;
    return std::exchange(editKey_, std::nullopt);
  }
  // The program has read an entry of the keyboard buffer.
  void entryRead() {
    if (entriesBeforeEditKey_ > 0) --entriesBeforeEditKey_;
  }

  // Handles what has happened; returns whether anything had.
  bool handlePending();
  // Waits until an event comes, `alsoFd` (-1: none) can be read, an ending
  // signal comes or `until` passes; then handles what came.
  void waitUntil(WallClock::TimePoint until, int alsoFd);

 private:
  void handle(const SDL_Event& event);
  // Empties the ending signals' pipe; a byte there ends the run.
  void takeEndingBytes();
  // Reads the watched device when `revents` (from poll) says it can be.
  void serviceDevice(short revents);

  WindowScreen& screen_;
  const bool keysFromInput_;
  const EndingSignals ending_;
  KeyboardBuffer keyboard_;
  std::string suppressedText_;
  bool quitRequested_ = false;
  int deviceFd_ = -1;
  std::function<bool()> deviceReadable_;
  std::optional<EditKey> editKey_;
  std::size_t entriesBeforeEditKey_ = 0;
};

}  // namespace cantorivelle
