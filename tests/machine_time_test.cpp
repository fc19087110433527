// The machine's pieces under the live hosts: the lock-free sample ring, the
// host clock's conversion to timer cycles over long uptimes, and when a
// screen must draw a frame; the rounding of its numbers to integers.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "hosts/sdl/wall_clock.h"
#include "machine/display_services.h"
#include "machine/elapsed_cycles.h"
#include "machine/rounding.h"
#include "machine/sample_ring.h"
#include "machine/shown_picture.h"
#include "stub_host.h"

namespace cantorivelle {
namespace {

struct RingOp {
  enum Kind { push, pop, drain } kind;
  std::size_t count = 0;     // samples pushed or asked for
  std::size_t expected = 0;  // dropped by a push, taken by a pop, runs handed by a drain
};

struct RingCase {
  std::string name;
  std::vector<RingOp> ops;
};
void PrintTo(const RingCase& testCase, std::ostream* out) { *out << testCase.name; }


class SampleRingTable : public ::testing::TestWithParam<RingCase> {};

// Samples go out in the order they came, whatever the ring's position.
TEST_P(SampleRingTable, KeepsOrderAndCounts) {
  SampleRing<8> ring;
  std::deque<std::int16_t> model;
  std::int16_t next = 1;
  for (const RingOp& op : GetParam().ops) {
    if (op.kind == RingOp::push) {
      std::vector<std::int16_t> samples(op.count);
      for (auto& sample : samples) sample = next++;
      EXPECT_EQ(ring.push(samples.data(), samples.size()), op.expected);
      model.insert(model.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(op.count - op.expected));
    } else if (op.kind == RingOp::pop) {
      std::vector<std::int16_t> out(op.count);
      ASSERT_EQ(ring.pop(out.data(), out.size()), op.expected);
      for (std::size_t i = 0; i < op.expected; ++i) {
        EXPECT_EQ(out[i], model.front());
        model.pop_front();
      }
    } else {
      std::size_t runs = 0;
      ring.drain([&](const std::int16_t* samples, std::size_t count) {
        ++runs;
        for (std::size_t i = 0; i < count; ++i) {
          EXPECT_EQ(samples[i], model.front());
          model.pop_front();
        }
      });
      EXPECT_EQ(runs, op.expected);
      EXPECT_TRUE(model.empty());
    }
    EXPECT_EQ(ring.size(), model.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SampleRingTable,
    ::testing::Values(
        RingCase{"FullKeepsWhatFits", {{RingOp::push, 5, 0}, {RingOp::push, 5, 2}, {RingOp::push, 1, 1}, {RingOp::pop, 10, 8}}},
        RingCase{"EmptyGivesNothing", {{RingOp::pop, 4, 0}, {RingOp::drain, 0, 0}}},
        RingCase{"WrapsAroundTheEnd",
                 {{RingOp::push, 6, 0}, {RingOp::pop, 5, 5}, {RingOp::push, 7, 0}, {RingOp::pop, 3, 3}, {RingOp::push, 3, 0},
                  {RingOp::pop, 8, 8}}},
        RingCase{"DrainSplitsAtTheWrap", {{RingOp::push, 6, 0}, {RingOp::pop, 4, 4}, {RingOp::push, 5, 0}, {RingOp::drain, 0, 2}}},
        RingCase{"DrainInOneRun", {{RingOp::push, 3, 0}, {RingOp::drain, 0, 1}, {RingOp::push, 8, 0}, {RingOp::push, 1, 1}}}),
    [](const ::testing::TestParamInfo<RingCase>& info) { return info.param.name; });

constexpr std::uint64_t kSecondsPerHour = 3600;
constexpr std::uint64_t kSecondsPerYear = 31557600;  // 365.25 days

struct ConversionCase {
  std::string name;
  std::uint64_t elapsed;
  std::uint64_t unitsPerSecond;
  Cycles expected;
};
void PrintTo(const ConversionCase& testCase, std::ostream* out) { *out << testCase.name; }


class CyclesConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(CyclesConversion, CountsWholeCyclesWithoutOverflow) {
  const ConversionCase& c = GetParam();
  EXPECT_EQ(cyclesAfter(c.elapsed, c.unitsPerSecond), c.expected);
  // Back again: the first unit at which those cycles have come is no later than the elapsed time.
  const std::uint64_t back = elapsedUntil(c.expected, c.unitsPerSecond);
  EXPECT_LE(back, c.elapsed);
  EXPECT_EQ(cyclesAfter(back, c.unitsPerSecond), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CyclesConversion,
    ::testing::Values(
        ConversionCase{"Start", 0, kNanosecondsPerSecond, 0},
        ConversionCase{"LessThanACycle", 838, kNanosecondsPerSecond, 0},
        ConversionCase{"OneCycle", 839, kNanosecondsPerSecond, 1},
        ConversionCase{"OneSecond", kNanosecondsPerSecond, kNanosecondsPerSecond, kTimerInputHz},
        ConversionCase{"HoursInNanoseconds", 5 * kSecondsPerHour * kNanosecondsPerSecond + 999999999, kNanosecondsPerSecond,
                       5 * kSecondsPerHour * kTimerInputHz + kTimerInputHz - 1},
        ConversionCase{"HoursInMicroseconds", 30 * kSecondsPerHour * kMicrosecondsPerSecond + 500000, kMicrosecondsPerSecond,
                       30 * kSecondsPerHour * kTimerInputHz + kTimerInputHz / 2},
        ConversionCase{"YearsInNanoseconds", 50 * kSecondsPerYear * kNanosecondsPerSecond + 1, kNanosecondsPerSecond,
                       50 * kSecondsPerYear * kTimerInputHz},
        ConversionCase{"YearsInMicroseconds", 1000 * kSecondsPerYear * kMicrosecondsPerSecond, kMicrosecondsPerSecond,
                       1000 * kSecondsPerYear * kTimerInputHz},
        ConversionCase{"LongestNanosecondCount", ~std::uint64_t{0}, kNanosecondsPerSecond, 22010286093868762u}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

TEST(WallClock, ConvertsLikeTheMachineAndRoundsWakingsUp) {
  const auto uptime = std::chrono::hours(24 * 365 * 3) + std::chrono::nanoseconds(123456789);
  const auto ns = static_cast<std::uint64_t>(std::chrono::nanoseconds(uptime).count());
  EXPECT_EQ(WallClock::cyclesAfter(uptime), cyclesAfter(ns, kNanosecondsPerSecond));
  // A waking at timeOf(cycle) finds the cycle come, never one short.
  for (const Cycles cycle : {Cycles{1}, Cycles{kTimerInputHz - 1}, Cycles{7} * kTimerInputHz * kSecondsPerHour + 5}) {
    const auto at = std::chrono::nanoseconds(WallClock::nanosecondsFor(cycle));
    EXPECT_EQ(WallClock::cyclesAfter(at), cycle);
  }
  EXPECT_LT(WallClock::cyclesAfter(std::chrono::nanoseconds(-5)), 1u);
}

// When a screen draws: once at first, after each change, and when blinking
// text turns; never for a turn with nothing blinking.
TEST(ShownPicture, DrawsOnChangesAndBlinkTurnsOnly) {
  testing::StubHost host;
  DisplayServices display(host);
  ShownPicture shown;
  const Cycles turn = 4 * kCyclesPerTick;  // the blink's first turn
  EXPECT_TRUE(shown.mustDraw(display, 0));
  EXPECT_FALSE(shown.mustDraw(display, 0));
  EXPECT_FALSE(shown.mustDraw(display, turn)) << "nothing blinks";
  EXPECT_EQ(ShownPicture::nextChange(display, 0), kNever);

  display.setTextColour(16 + 14);  // blinking yellow
  display.printLine("x");
  shown.changed();
  EXPECT_TRUE(shown.mustDraw(display, turn));
  EXPECT_FALSE(shown.blinkPhase());
  EXPECT_FALSE(shown.mustDraw(display, turn + 1));
  EXPECT_EQ(ShownPicture::nextChange(display, turn), 2 * turn);
  EXPECT_TRUE(shown.mustDraw(display, 2 * turn));
  EXPECT_TRUE(shown.blinkPhase());

  display.enterGraphicsMode();
  shown.changed();
  EXPECT_TRUE(shown.mustDraw(display, 3 * turn));
  EXPECT_FALSE(shown.mustDraw(display, 4 * turn)) << "graphics never blink";
  EXPECT_EQ(ShownPicture::nextChange(display, 4 * turn), kNever);
}

// The machine's rounding is the FPU's: halves to even, the sign of a zero
// kept, and what is already whole (large, infinite, NaN) left as it is.
TEST(RoundHalfEven, RoundsAsNearbyintDoes) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.3,
                                4503599627370495.5, 4503599627370496.0, 9007199254740993.0, -4503599627370497.0,
                                1e300, -1e300, inf, -inf, std::nextafter(0.5, 0.0), std::nextafter(2.5, 3.0)};
  for (int quarter = -400; quarter <= 400; ++quarter) values.push_back(quarter / 4.0);
  for (const double value : values) {
    const double expected = std::nearbyint(value);
    EXPECT_EQ(roundHalfEven(value), expected) << value;
    EXPECT_EQ(std::signbit(roundHalfEven(value)), std::signbit(expected)) << value;
  }
  EXPECT_TRUE(std::isnan(roundHalfEven(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
}  // namespace cantorivelle
