#include "hosts/sdl/display_loss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>

namespace cantorivelle {
namespace {

std::atomic<bool> lost{false};

int leaveTheCall(Display*) {
  if (!lost.exchange(true)) std::fputs("cantorivelle: the display went away; the run ends here\n", stderr);
  throw DisplayLost{};
}

}  // namespace

void watchForDisplayLoss(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // SDL loads Xlib by name at run time; its handler is set the same way.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
  if (const auto setHandler = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"))) setHandler(leaveTheCall);
  dlclose(xlib);  // only drops the count this lookup added
}

bool displayLost() { return lost; }

}  // namespace cantorivelle
