#include "hosts/sdl/window_icon.h"

#include <SDL.h>

#include <vector>

#include "icon/app_icon.h"

namespace cantorivelle {

namespace {
// Window managers scale it down for their title bars and up for their switchers.
constexpr int kIconSizePx = 64;
}  // namespace

void setWindowIcon(SDL_Window* window) {
  std::vector<std::uint32_t> pixels = appIconPixels(kIconSizePx);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kIconSizePx, kIconSizePx, 32,
                                                         kIconSizePx * 4, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;  // the window manager's own icon then
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace cantorivelle
