// The window on a real display: how soon a key press is on the screen, and
// how soon a tone reaches the audio device after the speaker was silent.
// Run under X (Xvfb will do), with SDL_AUDIODRIVER set:
//   window_bench [--tone-only | --keep | --keep-on-the-run-thread]
// With --keep, each key also fixes a note that the melody keeper writes, as
// in the window (on its own thread); --keep-on-the-run-thread writes it on
// the thread that reads keys and draws, as a headless run does. The melodies
// go to $XDG_DATA_HOME/cantorivelle/melodies (with no Music folder set).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files/font_file.h"
#include "hosts/sdl/sdl_host.h"
#include "main/melody_keeper.h"
#include "program/pitch_table.h"
#include "program/score_rules.h"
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
// With a keeper, each key fixes one more note of a melody (a new one after 120).
std::vector<double> keyToFrame(SdlHost& host, DisplayServices& io, MelodyKeeper* keeper) {
  Display* keyboard = XOpenDisplay(nullptr);
  if (keyboard == nullptr) std::exit(1);
  SDL_RaiseWindow(SDL_GetWindowFromID(1));
  NoteCursor cursor;
  drawNote(io, cursor, false);
  std::vector<double> latenciesMs;
  ScoreTable melody;
  for (int press = 0; press < 200; ++press) {
    const bool down = (press / 10) % 2 == 0;
    const int row = ScoreTable::kFirstNoteRow + press % ScoreTable::kLastNoteRow;
    if (row == ScoreTable::kFirstNoteRow) melody = {};
    melody.cells[row][ScoreTable::kFrequencyColumn] = kPitchTable[press % kPitchTable.size()].frequencyHz;
    melody.cells[row][ScoreTable::kLengthColumn] = kQuarterNote.lengthTicks;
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
    if (keeper != nullptr) keeper->keep(melody);  // as the run does when the program asks for the next key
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
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool toneOnly = mode == "--tone-only";
  std::optional<MelodyKeeper> keeper;
  if (mode == "--keep" || mode == "--keep-on-the-run-thread") {
    keeper.emplace(std::time(nullptr), standardErrorNotices(),
                   mode == "--keep" ? KeepingThread::worker : KeepingThread::caller);
    keeper->start();
  }
  const ConsoleFont font = ConsoleFont::builtIn();
  SdlHost host(font, {});
  DisplayServices io(host);
  host.attach(io);
  io.enterGraphicsMode();
  drawStaves(io);
  if (!toneOnly) {
    const std::string what = std::string("key press to presented frame") +
                             (mode == "--keep"                     ? ", a note kept at each key"
                              : mode == "--keep-on-the-run-thread" ? ", a note kept at each key on the run's thread"
                                                                   : "");
    printSpread(what.c_str(), keyToFrame(host, io, keeper ? &*keeper : nullptr));
    if (keeper) {
      keeper->finish(ScoreTable{});
      return 0;
    }
  }
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  printSpread((std::string("first tone to the audio device (") + (driver ? driver : "default") + " driver)").c_str(),
              firstTone(host, io));
  return 0;
}
