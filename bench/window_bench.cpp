// The window on a real display: how soon a key press is on the screen, and
// how soon a tone reaches the audio device after the speaker was silent.
// Run under X (Xvfb will do), with SDL_AUDIODRIVER set: window_bench [--tone-only]
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "files/font_file.h"
#include "hosts/sdl/sdl_host.h"
#include "program/staff_drawing.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace cantorivelle;

// A real key press through the X server, as the keyboard makes it.
void pressKey(Display* display, KeySym key) {
  const KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  XFlush(display);
}

void printSpread(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%s: median %.3f ms, 95th percentile %.3f ms, max %.3f ms (%zu)\n", what, ms[ms.size() / 2],
              ms[ms.size() * 95 / 100], ms.back(), ms.size());
}

// Key to screen: a key through the X server, the editor's redraw, the next presented frame.
std::vector<double> keyToFrame(SdlHost& host, DisplayServices& io) {
  Display* keyboard = XOpenDisplay(nullptr);
  if (keyboard == nullptr) std::exit(1);
  SDL_RaiseWindow(SDL_GetWindowFromID(1));
  NoteCursor cursor;
  drawNote(io, cursor, false);
  std::vector<double> latenciesMs;
  for (int press = 0; press < 200; ++press) {
    const bool down = (press / 10) % 2 == 0;
    const std::uint64_t frames = host.framesPresented();
    Clock::time_point shown{};
    std::thread watcher([&] {
      // Looks every 20 us: a spinning watcher would take the core the window needs.
      while (host.framesPresented() == frames) std::this_thread::sleep_for(std::chrono::microseconds(20));
      shown = Clock::now();
    });
    const auto start = Clock::now();
    pressKey(keyboard, down ? XK_2 : XK_8);
    while (io.readKey().empty()) {
    }
    eraseNote(io, cursor);
    cursor.y += down ? 5 : -5;
    drawNote(io, cursor, false);
    io.readKey();  // the editor polls on, and the window shows what it drew
    watcher.join();
    latenciesMs.push_back(std::chrono::duration<double, std::milli>(shown - start).count());
  }
  XCloseDisplay(keyboard);
  return latenciesMs;
}

// First tone: the editor idles until the device sleeps, then a tone is
// played; a watcher sees the device take its first samples.
std::vector<double> firstTone(SdlHost& host, DisplayServices& io) {
  std::vector<double> latenciesMs;
  for (int tone = 0; tone < 20; ++tone) {
    for (const auto idleEnd = Clock::now() + std::chrono::milliseconds(300); Clock::now() < idleEnd;) io.readKey();
    const std::uint64_t takenBefore = host.samplesTaken();
    std::atomic<bool> watching{true};
    Clock::time_point reached{};
    std::thread watcher([&] {
      while (watching && host.samplesTaken() == takenBefore) std::this_thread::sleep_for(std::chrono::microseconds(20));
      reached = Clock::now();
    });
    const auto start = Clock::now();
    io.playTone(440 + 10 * tone, 2);
    host.passTime(kTimerInputHz / 20);  // the program counts on while the tone sounds
    io.playTone(0, 0);
    watching = false;
    watcher.join();
    if (host.samplesTaken() == takenBefore) {
      std::printf("the device took nothing of tone %d\n", tone);
      std::exit(1);
    }
    latenciesMs.push_back(std::chrono::duration<double, std::milli>(reached - start).count());
  }
  return latenciesMs;
}

}  // namespace

int main(int argc, char** argv) {
  const bool toneOnly = argc > 1 && std::string(argv[1]) == "--tone-only";
  const ConsoleFont font = ConsoleFont::builtIn();
  SdlHost host(font, {});
  DisplayServices io(host);
  host.attach(io);
  io.enterGraphicsMode();
  drawStaves(io);
  if (!toneOnly) printSpread("key press to presented frame", keyToFrame(host, io));
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  printSpread((std::string("first tone to the audio device (") + (driver ? driver : "default") + " driver)").c_str(),
              firstTone(host, io));
  return 0;
}
