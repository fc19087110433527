// Where the window's picture goes and how much of its enlargement is by
// whole multiples, for the sizes people give the window.
#include "hosts/sharp_scaling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "hosts/sdl/area_scaling.h"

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

// The graphics screen with a one-pixel line of `colour` across every 7th
// row, scaled to `width` x `height`: the weight of each line down the middle
// column, in pixels of its full colour.
std::vector<double> lineWeights(int width, int height, std::uint32_t colour, int channelShift) {
  std::vector<std::uint32_t> source(640 * 480, 0);
  for (int y = 3; y < 480; y += 7) std::fill_n(source.begin() + y * 640, 640, colour);
  std::vector<std::uint32_t> target(static_cast<std::size_t>(width) * height, 0xDEADBE);
  AreaScaler().scale(source.data(), 640, 480, target.data(), width, height);
  const double full = (colour >> channelShift) & 0xFF;
  std::vector<double> weights;
  double run = 0;
  for (int y = 0; y <= height; ++y) {
    const double ink = y < height ? ((target[y * width + width / 2] >> channelShift) & 0xFF) / full : 0;
    if (ink > 0) {
      run += ink;
    } else if (run > 0) {
      weights.push_back(run);
      run = 0;
    }
  }
  return weights;
}

TEST(AreaScaling, EveryLineKeepsItsWeightWhereverItFalls) {
  struct Size {
    int width, height;
  };
  // Linear filtering made these up to 1.2x uneven (933 x 700 is the picture of a 1000 x 700 window).
  const Size sizes[] = {{933, 700}, {1000, 750}, {700, 525}, {853, 640}, {1100, 825}, {1306, 980}, {1333, 1000},
                        {2560, 1920}, {1280, 960}};
  for (const Size& size : sizes) {
    for (const std::uint32_t colour : {0x00AA00u, 0xFFFF55u}) {
      const std::vector<double> weights = lineWeights(size.width, size.height, colour, 8);
      ASSERT_EQ(weights.size(), 69u) << size.width << "x" << size.height;
      const auto [lightest, heaviest] = std::minmax_element(weights.begin(), weights.end());
      const double ideal = size.height / 480.0;
      // Rounding to 8 bits leaves a few thousandths on each of its two or three pixels.
      EXPECT_LE(*heaviest / *lightest, 1.01) << size.width << "x" << size.height << " " << std::hex << colour;
      EXPECT_NEAR(*lightest, ideal, 0.01) << size.width << "x" << size.height;
      EXPECT_NEAR(*heaviest, ideal, 0.01) << size.width << "x" << size.height;
    }
  }
}

TEST(AreaScaling, AWholeMultipleIsNearestNeighbourAndAFlatColourStaysFlat) {
  std::vector<std::uint32_t> source(720 * 400);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
  std::vector<std::uint32_t> doubled(1440 * 1200);
  AreaScaler scaler;
  scaler.scale(source.data(), 720, 400, doubled.data(), 1440, 1200);
  for (int y = 0; y < 1200; ++y) {
    for (int x = 0; x < 1440; ++x) ASSERT_EQ(doubled[y * 1440 + x], source[y / 3 * 720 + x / 2]) << x << "," << y;
  }
  // The same scaler at other sizes, larger and smaller (the text screen in the smallest window).
  std::vector<std::uint32_t> flat(720 * 400, 0xAA5500);
  for (const auto& [width, height] : {std::pair{1280, 960}, std::pair{640, 480}, std::pair{1001, 777}}) {
    std::vector<std::uint32_t> target(static_cast<std::size_t>(width) * height);
    scaler.scale(flat.data(), 720, 400, target.data(), width, height);
    EXPECT_EQ(std::count(target.begin(), target.end(), 0xAA5500u), width * height) << width << "x" << height;
  }
}

}  // namespace
}  // namespace cantorivelle
