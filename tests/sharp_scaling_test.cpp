// Where the window's picture goes and how much of its enlargement is by
// whole multiples, for the sizes people give the window.
#include "hosts/sdl/sharp_scaling.h"

#include <gtest/gtest.h>

namespace cantorivelle {
namespace {

struct ScalingCase {
  int sourceWidth, sourceHeight, windowWidth, windowHeight;
  SharpScaling expected;
};

template <std::size_t count>
void expectScalings(SharpScaling (*scaling)(int, int, int, int), const ScalingCase (&cases)[count]) {
  for (const ScalingCase& c : cases) {
    const SharpScaling got = scaling(c.sourceWidth, c.sourceHeight, c.windowWidth, c.windowHeight);
    EXPECT_EQ(got, c.expected) << c.sourceWidth << "x" << c.sourceHeight << " in " << c.windowWidth << "x"
                               << c.windowHeight << ": area " << got.area.x << "," << got.area.y << " "
                               << got.area.width << "x" << got.area.height << ", x" << got.wholeX << " y"
                               << got.wholeY;
  }
}

TEST(SharpScaling, TheLargestWholeMultipleThatFitsEachAxisOfTheFourByThreeArea) {
  const ScalingCase cases[] = {
      {640, 480, 1280, 960, {{0, 0, 1280, 960}, 2, 2}},     // exact: nothing is smoothed
      {640, 480, 640, 480, {{0, 0, 640, 480}, 1, 1}},       // the minimum size
      {640, 480, 1000, 750, {{0, 0, 1000, 750}, 1, 1}},     // 1.56: all of it smoothed
      {640, 480, 1600, 1000, {{133, 0, 1333, 1000}, 2, 2}}, // full screen, pillarboxed
      {640, 480, 1024, 1200, {{0, 216, 1024, 768}, 1, 1}},  // letterboxed
      {640, 480, 2000, 1500, {{0, 0, 2000, 1500}, 3, 3}},
      {720, 400, 1280, 960, {{0, 0, 1280, 960}, 1, 2}},     // text: each axis its own
      {720, 400, 1600, 1000, {{133, 0, 1333, 1000}, 1, 2}},
      {720, 400, 2880, 2160, {{0, 0, 2880, 2160}, 4, 5}},
      {640, 480, 333, 250, {{0, 0, 333, 249}, 1, 1}},       // smaller than the picture: never below one
  };
  expectScalings(sharpScaling, cases);
}

TEST(IntegerScaling, TheLargestWholeMultipleThatFitsCentredInBlackBorders) {
  const ScalingCase cases[] = {
      {640, 480, 1280, 960, {{0, 0, 1280, 960}, 2, 2}},      // exact: no border
      {640, 480, 1000, 750, {{180, 135, 640, 480}, 1, 1}},   // 1.56: once, in borders
      {640, 480, 1900, 1425, {{310, 232, 1280, 960}, 2, 2}},
      {640, 480, 1600, 1000, {{160, 20, 1280, 960}, 2, 2}},  // full screen: borders all round
      {640, 480, 1919, 1440, {{319, 240, 1280, 960}, 2, 2}}, // just short of three
      {640, 480, 3000, 1500, {{540, 30, 1920, 1440}, 3, 3}}, // the height decides
      {720, 400, 1280, 960, {{280, 80, 720, 800}, 1, 2}},    // text: each axis within the 4:3 picture
      {720, 400, 2880, 2160, {{0, 80, 2880, 2000}, 4, 5}},
      {640, 480, 333, 250, {{-153, -115, 640, 480}, 1, 1}},  // smaller than the picture: never below one
  };
  expectScalings(integerScaling, cases);
}

}  // namespace
}  // namespace cantorivelle
