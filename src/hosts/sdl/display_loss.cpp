#include "hosts/sdl/display_loss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>

namespace cantorivelle {
namespace {

std::atomic<bool> lost{false};

int noteTheLoss(Display*) {
  if (!lost.exchange(true)) std::fputs("cantorivelle: the display went away; the run ends here\n", stderr);
  return 0;
}

// Xlib's default here exits the process. Returning lets the call that found
// the connection broken return too; Xlib marks the display as failed, so
// whatever SDL still asks of it in that call comes back at once.
void stayAlive(Display*, void*) {}

}  // namespace

void watchForDisplayLoss(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // SDL loads Xlib by name at run time; its handlers are set the same way.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
  using SetExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);
  const auto setHandler = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  const auto setExitHandler = reinterpret_cast<SetExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"));
  // Without the exit handler (Xlib before 1.8) Xlib's own ending stays: the process exits at once.
  if (setHandler != nullptr && setExitHandler != nullptr) {
    setHandler(noteTheLoss);
    setExitHandler(info.info.x11.display, stayAlive, nullptr);
  }
  dlclose(xlib);  // only drops the count this lookup added
}

bool displayLost() { return lost; }

}  // namespace cantorivelle
