/*
 * Runs the tick arithmetic, the timed waits and the key reads against a simulated host whose clock
 * is a cycle count, so a test can demand the exact cycle at which a wait ends. Keys come by three
 * routes: presses scheduled on the host, redirected bytes handed to it, and texts typed ahead.
 * Presses are scheduled before the call that should meet them, because a wait or read returns only
 * once it is over.
 */
#include <gtest/gtest.h>


#include "machine/display_services.h"
#include "machine/keyboard.h"
#include "machine/pc_timer.h"
#include "hosts/sim/sim_host.h"

namespace cantorivelle {
namespace {

TEST(Clock, TimedWaitsCountTicksAsThePcDid) {
  struct Case {
    std::uint32_t seconds;
    std::uint64_t ticks;
  };
  // The counts fit 18.2 ticks a second rounded to the nearest whole: 3 s is 54.6, so 55, while 2 s
  // is 36.4, so 36.
  for (const Case& c : {Case{0, 0}, Case{1, 18}, Case{2, 36}, Case{3, 55}, Case{4, 73}, Case{5, 91},
                        Case{8, 146}, Case{10, 182}}) {
    EXPECT_EQ(waitTicksForSeconds(c.seconds), c.ticks) << c.seconds << " s";
  }
  // The first tick can come at any moment, so the wait ends on a tick boundary.
  EXPECT_EQ(waitDeadline(0, 91), 91 * kCyclesPerTick);
  // From the last cycle of tick 0 the next boundary is one cycle away and already counts as the
  // first of the two ticks.
  EXPECT_EQ(waitDeadline(kCyclesPerTick - 1, 2), 2 * kCyclesPerTick);
}

TEST(TimedWait, RunsItsFullCountWithoutAKey) {
  SimHost host;
  DisplayServices io(host);
  io.waitSecondsOrKey(5);
  EXPECT_EQ(host.now(), 91 * kCyclesPerTick);
  io.waitSecondsOrKey(2);
  // The second wait starts on the boundary where the first ended, so no tick is lost between them:
  // 91 + 36 = 127.
  EXPECT_EQ(tickAt(host.now()), 91u + 36u);
}

TEST(TimedWait, AKeyPressedDuringItEndsItAndStaysBuffered) {
  SimHost host;
  DisplayServices io(host);
  // The extra 123 cycles put the press inside a tick, so the test can tell an immediate end from
  // one at the next boundary.
  const Cycles pressAt = 10 * kCyclesPerTick + 123;
  host.schedulePress(pressAt, "x");
  io.waitSecondsOrKey(5);
  EXPECT_EQ(host.now(), pressAt);
  EXPECT_EQ(io.readKey(), "x");
}

TEST(TimedWait, AKeyTypedBeforeItDoesNotShortenIt) {
  SimHost host;
  DisplayServices io(host);
  host.schedulePress(0, "a");
  io.waitSecondsOrKey(2);
  EXPECT_EQ(host.now(), 36 * kCyclesPerTick);
  EXPECT_EQ(io.readKey(), "a");
}

TEST(TimedWait, ShiftAloneEndsItButReadsAsNothing) {
  SimHost host;
  DisplayServices io(host);
  host.schedulePress(5 * kCyclesPerTick, "");  // a modifier on its own
  host.schedulePress(50 * kCyclesPerTick, "q");
  io.waitSecondsOrKey(5);
  EXPECT_EQ(host.now(), 5 * kCyclesPerTick);
  EXPECT_EQ(io.readKey(), "q") << "the modifier added no entry; the next read waits for q";
}

TEST(TimedWait, ZeroSecondsWaitsForAKeyWithoutLimit) {
  SimHost host;
  DisplayServices io(host);
  host.schedulePress(10000 * kCyclesPerTick, "k");
  // Zero means no deadline here, although waitTicksForSeconds(0) is 0; as a wait of no length it
  // would leave the clock at 0.
  io.waitSecondsOrKey(0);
  EXPECT_EQ(host.now(), 10000 * kCyclesPerTick);
}

TEST(KeyboardBuffer, KeepsTextsInOrderAndCountsEveryPress) {
  KeyboardBuffer keyboard;
  keyboard.press("8");
  keyboard.press("");
  keyboard.press(KeyboardBuffer::extendedKey(72));
  // The empty press counts but adds no entry: three presses, two texts to take.
  EXPECT_EQ(keyboard.pressCount(), 3u);
  EXPECT_EQ(keyboard.take(), "8");
  // Key 72 is a zero byte followed by byte 72, the letter H. The explicit length keeps the zero
  // from ending the string.
  EXPECT_EQ(keyboard.take(), std::string("\0H", 2));
  EXPECT_EQ(keyboard.take(), "");
  EXPECT_TRUE(keyboard.empty());
}

TEST(ReadKey, RedirectedInputGivesOneByteAReadAndItsEndEndsTheProgram) {
  ByteInput input = ByteInput::fromText(std::string("2\0q", 3));
  SimHost host(&input);
  DisplayServices io(host);
  EXPECT_EQ(io.readKey(), "2");
  EXPECT_EQ(io.readKey(), std::string(1, '\0'));
  EXPECT_EQ(io.readKey(), "q");
  EXPECT_EQ(exitStatusOf([&] { io.readKey(); }), 0) << "the end of input must end the program";
  EXPECT_EQ(io.mode(), DisplayMode::text);
}

TEST(ReadKey, RedirectedBytesDoNotEndATimedWait) {
  ByteInput input = ByteInput::fromText("xyz");
  SimHost host(&input);
  DisplayServices io(host);
  io.waitSecondsOrKey(5);
  EXPECT_EQ(tickAt(host.now()), 91u);
}

// A reopened melody's keys come first, before the keyboard buffer and
// redirected input, and end no wait: the start-up screens keep their time.
TEST(ReadKey, KeysTypedAheadComeFirstAndEndNoWait) {
  ByteInput input = ByteInput::fromText("s");
  SimHost redirected(&input);
  DisplayServices io(redirected);
  io.typeAhead({"2", "b", " "});
  io.waitSecondsOrKey(5);
  EXPECT_EQ(tickAt(redirected.now()), 91u);
  EXPECT_EQ(io.readKey(), "2");
  EXPECT_EQ(io.readKey(), "b");
  EXPECT_EQ(io.readKey(), " ");
  EXPECT_EQ(io.readKey(), "s");

  SimHost keyboard;
  keyboard.schedulePress(0, "q");
  DisplayServices window(keyboard);
  window.typeAhead({"n"});
  window.waitSecondsOrKey(1);
  EXPECT_EQ(window.readKey(), "n");
  EXPECT_EQ(window.readKey(), "q");
}

// The key-read observer sees each request for a key before the key is
// taken, typed ahead or not, so the wiring can keep what the last key did.
TEST(ReadKey, EachRequestIsObservedBeforeItsKeyIsTaken) {
  ByteInput input = ByteInput::fromText("s");
  SimHost redirected(&input);
  DisplayServices io(redirected);
  io.typeAhead({"2"});
  std::vector<std::size_t> typedAheadLeftWhenAsked;
  io.onKeyRead([&] { typedAheadLeftWhenAsked.push_back(io.typedAheadLeft()); });
  EXPECT_EQ(io.readKey(), "2");
  EXPECT_EQ(io.readKey(), "s");
  // The first request still sees "2" waiting, hence 1; the second sees 0 and its key comes from
  // the redirected input.
  EXPECT_EQ(typedAheadLeftWhenAsked, (std::vector<std::size_t>{1, 0}));
}

}  // namespace
}  // namespace cantorivelle
