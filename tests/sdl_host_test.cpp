// The window's host, run on SDL's offscreen video and dummy audio drivers:
// key events become buffer entries, and the speaker gives the samples of
// the simulated machine.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "files/font_file.h"
#include "hosts/sdl/sdl_host.h"
#include "hosts/sim/sim_host.h"
#include "machine/display_services.h"

namespace cantorivelle {
namespace {

// SDL picks its drivers from these variables when its subsystems start, so they are set before the
// first test constructs a host.
class SdlHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  ConsoleFont font = ConsoleFont::builtIn();
};

// SDL_PushEvent copies the event, so a local one will do, and it may be called from another
// thread. A pushed key brings no text event of its own; tests that need one call pushText next.
void pushKeyDown(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  SDL_PushEvent(&event);
}

void pushText(const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  SDL_strlcpy(event.text.text, text, sizeof event.text.text);
  SDL_PushEvent(&event);
}

TEST_F(SdlHostTest, KeyEventsBecomeOneEntryEachInTheOrderTyped) {
  SdlHost host(font, {});
  DisplayServices io(host);
  host.attach(io);
  pushKeyDown(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM);
  pushText("8");  // SDL types the keypad digit as well: one entry only
  pushKeyDown(SDL_SCANCODE_KP_2, SDLK_KP_2);
  pushKeyDown(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
  pushKeyDown(SDL_SCANCODE_Q, SDLK_a);  // a French layout types 'a' there
  pushText("a");
  pushKeyDown(SDL_SCANCODE_SPACE, SDLK_SPACE);
  pushText(" ");
  std::vector<std::string> keys;
  // The bound of 50 reads lets a lost key fail the comparison instead of hanging the test.
  for (int i = 0; i < 50 && keys.size() < 4; ++i) {
    const std::string key = io.readKey();
    if (!key.empty()) keys.push_back(key);
  }
  // The length is given because the entry for keypad 2 starts with a NUL, where a plain C string
  // would end.
  EXPECT_EQ(keys, (std::vector<std::string>{"8", std::string("\0P", 2), "a", " "}));
  // An empty buffer here shows that no further entry trails the four.
  EXPECT_EQ(io.readKey(), "");
}

TEST_F(SdlHostTest, AnyPressEndsATimedWaitAndStaysBuffered) {
  SdlHost host(font, {});
  DisplayServices io(host);
  host.attach(io);
  std::thread typist([] {
    SDL_Delay(200);
    pushKeyDown(SDL_SCANCODE_X, SDLK_x);
    pushText("x");
  });
  const Cycles before = host.now();
  io.waitSecondsOrKey(5);
  // The key press may end the wait before its text is pushed. Joining first puts "x" in SDL's
  // queue before readKey looks for it.
  typist.join();
  EXPECT_LT(host.now() - before, 18 * kCyclesPerTick) << "the wait ended well before 5 s";
  EXPECT_EQ(io.readKey(), "x");
}

// The quit event is queued before the wait starts, so the wait itself has to notice it and end the
// program with status 0.
TEST_F(SdlHostTest, TheWindowsCloseButtonEndsTheProgram) {
  SdlHost host(font, {});
  DisplayServices io(host);
  host.attach(io);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(exitStatusOf([&] { io.waitSecondsOrKey(5); }), 0) << "the program went on";
}

// Atomic because the helper thread sets it while the waiting thread reads it through
// endingRequested.
std::atomic<bool> endingCame{false};
bool endingRequested() { return endingCame; }

// The program's handler writes a byte to the pipe and sets the flag; either
// alone ends a timed wait soon, as SIGTERM does, without a display to wake on.
TEST_F(SdlHostTest, AnEndingSignalEndsATimedWait) {
  // Each round sets just one of the two options, so neither way of ending can hide a failure of
  // the other.
  for (const bool byPipe : {true, false}) {
    SCOPED_TRACE(byPipe ? "a byte on the pipe" : "the flag");
    int ending[2];
    // Non-blocking, so that the read at the end of the round returns -1 on an empty pipe instead
    // of waiting for a byte.
    ASSERT_EQ(pipe2(ending, O_NONBLOCK | O_CLOEXEC), 0);
    endingCame = false;
    WindowOptions options;
    if (byPipe) options.endingFd = ending[0];
    else options.endingRequested = endingRequested;
    SdlHost host(font, options);
    DisplayServices io(host);
    host.attach(io);
    std::thread signal([&] {
      SDL_Delay(200);
      const char byte = 1;
      if (byPipe) EXPECT_EQ(write(ending[1], &byte, 1), 1);
      else endingCame = true;
    });
    const Cycles before = host.now();
    EXPECT_EQ(exitStatusOf([&] { io.waitSecondsOrKey(5); }), 0) << "the program went on";
    // The thread uses the pipe and locals of this round by reference, so it must finish before
    // they go.
    signal.join();
    EXPECT_LT(host.now() - before, 18 * kCyclesPerTick) << "the wait ended well before 5 s";
    char left = 0;
    // The write end must still be open here: with it closed, an empty pipe would read as end of
    // file, 0 instead of -1.
    EXPECT_EQ(read(ending[0], &left, 1), -1) << "the pipe was not emptied";
    close(ending[0]);
    close(ending[1]);
  }
}

TEST_F(SdlHostTest, TheDeviceIsFedTheSamplesOfTheSimulatedMachine) {
  // Both hosts run this one sequence, with time passed in cycles and not by the clock, so their
  // samples can be compared one for one.
  auto play = [](DisplayServices& io, Host& host) {
    io.playTone(523, 3);
    host.passTime(1500);
    io.playTone(392, 2);
    host.passTime(3000);
    io.playTone(0, 2);
    io.playTone(87, 6);  // queued at once: the queue takes two while a tone ends
    host.passTime(400000);
  };
  std::vector<std::int16_t> simulated;
  {
    SimHost sim;
    sim.onSamples([&](const std::int16_t* s, std::size_t n) { simulated.insert(simulated.end(), s, s + n); });
    DisplayServices io(sim);
    play(io, sim);
    // Both runs finish through endProgram, so whatever the ending does to the speaker is part of
    // both recordings.
    exitStatusOf([&] { io.endProgram(); });
    sim.flushSamples();
  }
  std::vector<std::int16_t> device;
  {
    SdlHost host(font, {});
    // Registered before the first tone, so the recording starts where the simulated one does.
    host.onSamples([&](const std::int16_t* s, std::size_t n) { device.insert(device.end(), s, s + n); });
    DisplayServices io(host);
    host.attach(io);
    play(io, host);
    exitStatusOf([&] { io.endProgram(); });
    host.closeAudio();
  }
  // At 48000 samples a second this asks for more than half a second of sound; two empty recordings
  // would otherwise pass as equal.
  ASSERT_GT(simulated.size(), 48000u / 2);
  EXPECT_EQ(device, simulated);
}

}  // namespace
}  // namespace cantorivelle
