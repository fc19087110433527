#pragma once
// The window's picture: the display expanded through its palette into
// memory, only when something changed, and shown with sharp scaling in the
// largest 4:3 area that fits. What talks to the display goes through
// display_calls.h.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/sdl/area_scaling.h"
#include "hosts/sdl/display_calls.h"
#include "machine/console_font.h"
#include "machine/display_services.h"
#include "machine/shown_picture.h"

namespace cantorivelle {

class WindowScreen {
 public:
  static constexpr int kMinimumWidth = 640;
  static constexpr int kMinimumHeight = 480;

  // Opens the window; throws NoDisplayError when it cannot.
  // With `wholeMultiplesOnly`, the picture is never smoothed (integerScaling).
  WindowScreen(const ConsoleFont& font, bool wholeMultiplesOnly);
  ~WindowScreen();
  WindowScreen(const WindowScreen&) = delete;
  WindowScreen& operator=(const WindowScreen&) = delete;

  void changed() { shown_.changed(); }
  // Shows the display if it changed, or its blinking did, at clock `now`.
  void present(const DisplayServices& display, Cycles now);
  void toggleFullScreen();
  void setTitle(const std::string& title) { displaySetTitle(&window_, title.c_str()); }
  // A dialog over the window, until the user closes it.
  void showMessage(std::uint32_t flags, const std::string& title, const std::string& text) {
    displayShowMessage(&window_, flags, title.c_str(), text.c_str());
  }

  // The display server's connection, to wait on; -1 when there is none to see.
  int displayFd() const { return window_.connectionFd; }
  std::chrono::nanoseconds refreshPeriod() const { return refreshPeriod_; }
  // Read by a watcher on another thread when measuring how soon a key is shown.
  std::uint64_t framesPresented() const { return framesPresented_.load(std::memory_order_relaxed); }

 private:
  void openWindow();

  const ConsoleFont& font_;
  DisplayWindow window_{};
  std::vector<std::uint32_t> pixels_;  // the picture, drawn before it goes to the display
  AreaScaler smoothing_;
  std::vector<std::uint32_t> scaled_;  // the picture smoothed to its area, when that is no whole multiple
  ShownPicture shown_;
  bool fullScreen_ = false;
  bool wholeMultiplesOnly_ = false;
  std::chrono::nanoseconds refreshPeriod_{16666667};
  std::atomic<std::uint64_t> framesPresented_{0};
};

}  // namespace cantorivelle
