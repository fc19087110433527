#include "hosts/sdl/window_screen.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>

#include "hosts/sdl/display_loss.h"
#include "hosts/sdl/sharp_scaling.h"
#include "hosts/sdl/window_host.h"
#include "hosts/sdl/window_icon.h"
#include "machine/screen_image.h"
#include "machine/text_renderer.h"

namespace cantorivelle {
WindowScreen::WindowScreen(const ConsoleFont& font, bool wholeMultiplesOnly)
    : font_(font), wholeMultiplesOnly_(wholeMultiplesOnly) {
  try {
    openWindow();
  } catch (...) {
    release();
    throw;
  }
}

WindowScreen::~WindowScreen() { release(); }

void WindowScreen::release() {
  // Closing the window talks to the display, which may go away meanwhile;
  // once it is gone every call would go to a display that is gone.
  withDisplay([this] {
    if (scaled_) SDL_DestroyTexture(scaled_);
    if (graphicsTexture_) SDL_DestroyTexture(graphicsTexture_);
    if (textTexture_) SDL_DestroyTexture(textTexture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
  });
  scaled_ = graphicsTexture_ = textTexture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void WindowScreen::openWindow() {
  int width = 2 * Framebuffer::kWidth;
  int height = 2 * Framebuffer::kHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && (usable.w < width || usable.h < height)) {
    const double scale = std::min(usable.w / 640.0, usable.h / 480.0) * 0.95;
    width = std::max(kMinimumWidth, static_cast<int>(640 * scale));
    height = width * 3 / 4;
  }
  window_ = SDL_CreateWindow("Cantorivelle", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) throw NoDisplayError(SDL_GetError());
  SDL_SetWindowMinimumSize(window_, kMinimumWidth, kMinimumHeight);
  setWindowIcon(window_);
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) throw NoDisplayError(SDL_GetError());
  graphicsTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                       Framebuffer::kWidth, Framebuffer::kHeight);
  textTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                   kTextPixelWidth, kTextPixelHeight);
  if (graphicsTexture_ == nullptr || textTexture_ == nullptr) throw NoDisplayError(SDL_GetError());
  SDL_SetTextureScaleMode(graphicsTexture_, SDL_ScaleModeNearest);
  SDL_SetTextureScaleMode(textTexture_, SDL_ScaleModeNearest);
  pixels_.resize(static_cast<std::size_t>(kTextPixelWidth) * kTextPixelHeight);

  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
    refreshPeriod_ = std::chrono::nanoseconds(1000000000 / mode.refresh_rate);
  }
  // An idle editor sleeps on the display server's socket.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    displayFd_ = ConnectionNumber(info.info.x11.display);
  }
}

void WindowScreen::toggleFullScreen() {
  fullScreen_ = !fullScreen_;
  SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  shown_.changed();
}

void WindowScreen::upload(const DisplayServices& display, bool textMode, bool blink) {
  if (textMode) {
    renderText(display.text().cells(), font_, blink, pixels_.data());
    SDL_UpdateTexture(textTexture_, nullptr, pixels_.data(), kTextPixelWidth * 4);
    return;
  }
  void* target = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(graphicsTexture_, nullptr, &target, &pitch) != 0) return;
  if (pitch == Framebuffer::kWidth * 4) {
    expandFramebuffer(display.graphics(), static_cast<std::uint32_t*>(target));
  } else {
    expandFramebuffer(display.graphics(), pixels_.data());
    for (int y = 0; y < Framebuffer::kHeight; ++y) {
      std::copy_n(pixels_.data() + y * Framebuffer::kWidth, Framebuffer::kWidth,
                  reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target) + y * pitch));
    }
  }
  SDL_UnlockTexture(graphicsTexture_);
}

SDL_Texture* WindowScreen::scaledTexture(int width, int height) {
  if (scaled_ != nullptr && scaledWidth_ == width && scaledHeight_ == height) return scaled_;
  if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
  scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width, height);
  if (scaled_ != nullptr) SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
  scaledWidth_ = width;
  scaledHeight_ = height;
  return scaled_;
}

void WindowScreen::present(const DisplayServices& display, Cycles now) {
  withDisplay([&] { draw(display, now); });
}

void WindowScreen::draw(const DisplayServices& display, Cycles now) {
  if (!shown_.mustDraw(display, now)) return;
  const bool textMode = display.mode() == DisplayMode::text;
  upload(display, textMode, shown_.blinkPhase());

  SDL_Texture* source = textMode ? textTexture_ : graphicsTexture_;
  const int sourceWidth = textMode ? kTextPixelWidth : Framebuffer::kWidth;
  const int sourceHeight = textMode ? kTextPixelHeight : Framebuffer::kHeight;
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const SharpScaling scaling = wholeMultiplesOnly_ ? integerScaling(sourceWidth, sourceHeight, width, height)
                                                  : sharpScaling(sourceWidth, sourceHeight, width, height);
  const SDL_Rect area{scaling.area.x, scaling.area.y, scaling.area.width, scaling.area.height};
  SDL_Texture* picture = source;
  const int wholeWidth = sourceWidth * scaling.wholeX;
  const int wholeHeight = sourceHeight * scaling.wholeY;
  if (wholeWidth != area.w || wholeHeight != area.h) {
    // Not a whole multiple: the nearest whole multiple first, then smoothly the rest.
    SDL_Texture* scaled = scaledTexture(wholeWidth, wholeHeight);
    if (scaled != nullptr && SDL_SetRenderTarget(renderer_, scaled) == 0) {
      SDL_RenderCopy(renderer_, source, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      picture = scaled;
    }
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, picture, nullptr, &area);
  SDL_RenderPresent(renderer_);
  framesPresented_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace cantorivelle
