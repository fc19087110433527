// The window on a real display: how much of a core the editor takes while
// it waits for keys, and how soon a key press is on the screen.
// Run under X (Xvfb will do): window_bench
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "hosts/sdl/sdl_host.h"
#include "input/font_file.h"
#include "program/staff_drawing.h"

namespace {

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A real key press through the X server, as the keyboard makes it.
void pressKey(Display* display, KeySym key) {
  const KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  XFlush(display);
}

}  // namespace

int main() {
  using namespace cantorivelle;
  using Clock = std::chrono::steady_clock;
  const ConsoleFont font = loadConsoleFont(kDefaultFontPath);
  SdlHost host(font);
  DisplayServices io(host);
  host.attach(io);
  io.enterGraphicsMode();
  drawStaves(io);
  NoteCursor cursor;
  drawNote(io, cursor, false);

  // Idle: the editor's loop polling an empty keyboard.
  const double cpuBefore = cpuSeconds();
  const auto idleStart = Clock::now();
  while (Clock::now() - idleStart < std::chrono::seconds(3)) io.readKey();
  const double idleShare = (cpuSeconds() - cpuBefore) / std::chrono::duration<double>(Clock::now() - idleStart).count();

  // Key to screen: a key through the X server, the editor's redraw, the next presented frame.
  Display* keyboard = XOpenDisplay(nullptr);
  if (keyboard == nullptr) return 1;
  SDL_RaiseWindow(SDL_GetWindowFromID(1));
  std::vector<double> latenciesMs;
  for (int press = 0; press < 200; ++press) {
    const bool down = (press / 10) % 2 == 0;
    const auto start = Clock::now();
    pressKey(keyboard, down ? XK_2 : XK_8);
    while (io.readKey().empty()) {
    }
    eraseNote(io, cursor);
    cursor.y += down ? 5 : -5;
    drawNote(io, cursor, false);
    const std::uint64_t frames = host.framesPresented();
    while (host.framesPresented() == frames) io.readKey();
    latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  XCloseDisplay(keyboard);
  std::sort(latenciesMs.begin(), latenciesMs.end());
  std::printf("window idle CPU share: %.2f %% of one core (editor waiting for keys, 3 s)\n", idleShare * 100);
  std::printf("key press to presented frame: median %.3f ms, 95th percentile %.3f ms, max %.3f ms (200 presses)\n",
              latenciesMs[latenciesMs.size() / 2], latenciesMs[latenciesMs.size() * 95 / 100], latenciesMs.back());
  return 0;
}
