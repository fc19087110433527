#include "hosts/sdl/display_loss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

namespace cantorivelle {
namespace {

std::atomic<bool> lost{false};
// Where the call into SDL now running on the window's thread is left.
std::jmp_buf* leaveTo = nullptr;

int noteTheLoss(Display*) {
  if (!lost.exchange(true)) std::fputs("cantorivelle: the display went away; the run ends here\n", stderr);
  return 0;
}

// Called by Xlib after noteTheLoss, instead of its own exit. Leaves the call
// into SDL through C frames only. Every call that talks to the display runs
// inside one; were one outside, Xlib would wait for ever on the dead
// connection, so the process ends there as Xlib's own handler would end it.
void leaveTheCall(Display*, void*) {
  if (leaveTo != nullptr) std::longjmp(*leaveTo, 1);
  std::fputs("cantorivelle: the display went away outside a call that can be left; the run ends at once\n", stderr);
  std::_Exit(1);
}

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
  // Without the exit handler (Xlib before 1.8) Xlib's own end stays: the process exits at once.
  if (setHandler != nullptr && setExitHandler != nullptr) {
    setHandler(noteTheLoss);
    setExitHandler(info.info.x11.display, leaveTheCall, nullptr);
  }
  dlclose(xlib);  // only drops the count this lookup added
}

bool displayLost() { return lost; }

bool runWithDisplay(void (*call)(void*), void* context) {
  std::jmp_buf leave;
  std::jmp_buf* const outer = leaveTo;
  if (setjmp(leave) != 0) {
    leaveTo = outer;
    return false;
  }
  leaveTo = &leave;
  call(context);
  leaveTo = outer;
  return !displayLost();
}

}  // namespace cantorivelle
