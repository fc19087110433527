/*
 * Opens the window, then turns each changed display state into one frame. present draws text or
 * graphics into pixels_, asks the sharp scaling for the area, and smooths into scaled_ only when
 * that area is no whole multiple of the source. The frame borrows whichever buffer was filled
 * last. openWindow has to run first, since it sizes pixels_ and sets the refresh period.
 */
#include "hosts/sdl/window_screen.h"

#include <SDL.h>

#include <algorithm>

#include "hosts/sharp_scaling.h"
#include "hosts/sdl/window_host.h"
#include "icon/app_icon.h"
#include "machine/screen_image.h"
#include "machine/text_renderer.h"

namespace cantorivelle {
namespace {

// Window managers scale the icon down for their title bars and up for their switchers.
constexpr int kIconSizePx = 64;

}  // namespace

WindowScreen::WindowScreen(const ConsoleFont& font, bool wholeMultiplesOnly)
    : font_(font), wholeMultiplesOnly_(wholeMultiplesOnly) {
  try {
    openWindow();
  } catch (...) {
    // A constructor that throws gets no destructor call, so whatever openWindow had opened is
    // released here.
    displayCloseWindow(&window_);
    throw;
  }
}

WindowScreen::~WindowScreen() { displayCloseWindow(&window_); }

void WindowScreen::openWindow() {
  int width = 2 * Framebuffer::kWidth;
  int height = 2 * Framebuffer::kHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && (usable.w < width || usable.h < height)) {
    // The tighter axis decides, less a 5% margin: a usable 1000x700 gives 1.385, so 886 wide and
    // 664 high.
    const double scale = std::min(usable.w / 640.0, usable.h / 480.0) * 0.95;
    width = std::max(kMinimumWidth, static_cast<int>(640 * scale));
    height = width * 3 / 4;
  }
  const std::vector<std::uint32_t> icon = appIconPixels(kIconSizePx);
  const DisplayWindowPlan plan{width,           height,           kMinimumWidth,       kMinimumHeight,
                               icon.data(),     kIconSizePx,      kTextPixelWidth,     kTextPixelHeight,
                               Framebuffer::kWidth, Framebuffer::kHeight};
  if (displayOpenWindow(&window_, &plan) != 0) {
    throw NoDisplayError(displayLost() ? "the display went away" : SDL_GetError());
  }
  // Sized once for the larger of the two modes, so present can switch between them without
  // resizing.
  pixels_.resize(std::max(static_cast<std::size_t>(kTextPixelWidth) * kTextPixelHeight,
                          static_cast<std::size_t>(Framebuffer::kWidth) * Framebuffer::kHeight));
  // A rate of 0 keeps the default period and avoids dividing by zero; 60 gives 16666666 ns.
  if (window_.refreshRate > 0) refreshPeriod_ = std::chrono::nanoseconds(1000000000 / window_.refreshRate);
}

void WindowScreen::toggleFullScreen() {
  fullScreen_ = !fullScreen_;
  displaySetFullScreen(&window_, fullScreen_);
  // The display's content is the same but the output size may not be, so a redraw is forced.
  shown_.changed();
}

void WindowScreen::present(const DisplayServices& display, Cycles now) {
  if (displayLost() || !shown_.mustDraw(display, now)) return;
  DisplayFrame frame{};
  frame.pixels = pixels_.data();
  frame.text = display.mode() == DisplayMode::text;
  if (frame.text) {
    renderText(display.text().cells(), font_, shown_.blinkPhase(), pixels_.data());
    frame.width = kTextPixelWidth;
    frame.height = kTextPixelHeight;
  } else {
    expandFramebuffer(display.graphics(), pixels_.data());
    frame.width = Framebuffer::kWidth;
    frame.height = Framebuffer::kHeight;
  }
  int width = 0, height = 0;
  if (displayOutputSize(&window_, &width, &height) != 0) return;
  const SharpScaling scaling = wholeMultiplesOnly_ ? integerScaling(frame.width, frame.height, width, height)
                                                  : sharpScaling(frame.width, frame.height, width, height);
  frame.areaX = scaling.area.x;
  frame.areaY = scaling.area.y;
  frame.areaWidth = scaling.area.width;
  frame.areaHeight = scaling.area.height;
  // Rounding can leave nothing to draw in: a 1x1 window gives a height of 1 * 3 / 4 = 0.
  if (frame.areaWidth <= 0 || frame.areaHeight <= 0) return;
  // A 640x400 source in a 1280x960 area has multiples 2 and 2, but 800 is not 960, so it is
  // smoothed. integerScaling's areas always match and skip this.
  if (frame.width * scaling.wholeX != frame.areaWidth || frame.height * scaling.wholeY != frame.areaHeight) {
    // Past the whole multiple, smoothed here: the renderer's linear filter
    // would spread each line by where it falls.
    scaled_.resize(static_cast<std::size_t>(frame.areaWidth) * frame.areaHeight);
    smoothing_.scale(pixels_.data(), frame.width, frame.height, scaled_.data(), frame.areaWidth, frame.areaHeight);
    frame.pixels = scaled_.data();
    frame.width = frame.areaWidth;
    frame.height = frame.areaHeight;
    frame.scaled = true;
  }
  if (displayPresent(&window_, &frame) == 0) framesPresented_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace cantorivelle
