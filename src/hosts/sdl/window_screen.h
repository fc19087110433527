#pragma once
// The window's picture: the display expanded through its palette into a
// streaming texture, only when something changed, and shown with sharp
// scaling in the largest 4:3 area that fits.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "machine/console_font.h"
#include "machine/display_services.h"
#include "machine/shown_picture.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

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

  // The display server's connection, to wait on; -1 when there is none to see.
  int displayFd() const { return displayFd_; }
  SDL_Window* window() const { return window_; }
  std::chrono::nanoseconds refreshPeriod() const { return refreshPeriod_; }
  // Read by a watcher on another thread when measuring how soon a key is shown.
  std::uint64_t framesPresented() const { return framesPresented_.load(std::memory_order_relaxed); }

 private:
  void openWindow();
  void release();
  void draw(const DisplayServices& display, Cycles now);
  void upload(const DisplayServices& display, bool textMode, bool blink);
  SDL_Texture* scaledTexture(int width, int height);

  const ConsoleFont& font_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* graphicsTexture_ = nullptr;
  SDL_Texture* textTexture_ = nullptr;
  SDL_Texture* scaled_ = nullptr;  // the whole multiple, smoothed to the window from here
  int scaledWidth_ = 0;
  int scaledHeight_ = 0;
  std::vector<std::uint32_t> pixels_;
  ShownPicture shown_;
  bool fullScreen_ = false;
  bool wholeMultiplesOnly_ = false;
  int displayFd_ = -1;
  std::chrono::nanoseconds refreshPeriod_{16666667};
  std::atomic<std::uint64_t> framesPresented_{0};
};

}  // namespace cantorivelle
