#include "icon/app_icon.h"

#include <gtest/gtest.h>

#include <vector>

namespace cantorivelle {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

std::uint32_t argbOf(int colour) {
  const Rgb rgb = paletteColour(colour);
  return kOpaque | std::uint32_t{rgb.red} << 16 | std::uint32_t{rgb.green} << 8 | rgb.blue;
}

// The colour of the last shape under a point of the unit grid, as an SVG
// renderer paints the shapes in order.
std::uint32_t colourAt(float x, float y) {
  std::uint32_t colour = 0;
  for (const IconRect& shape : appIconShapes()) {
    if (x >= shape.left && x < shape.right && y >= shape.top && y < shape.bottom) {
      colour = argbOf(shape.colour);
    }
  }
  return colour;
}

TEST(AppIconTest, WholeMultiplesOfTheGridAreTheShapesExactly) {
  for (int size : {64, 128, 256}) {
    const std::vector<std::uint32_t> pixels = appIconPixels(size);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size * size));
    const float unitsPerPixel = kIconGridUnits / static_cast<float>(size);
    int wrong = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        wrong += pixels[y * size + x] != colourAt((x + 0.5f) * unitsPerPixel, (y + 0.5f) * unitsPerPixel);
      }
    }
    EXPECT_EQ(wrong, 0) << "at " << size << " px";
  }
}

// Down the left edge only the staff lines cross the black: at every size the
// three green and the three yellow lines stay apart, each colour of one weight.
TEST(AppIconTest, StaffLinesKeepOneWeightAtEverySize) {
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::vector<std::uint32_t> pixels = appIconPixels(size);
    std::vector<int> green, yellow;
    std::uint32_t previous = argbOf(0);
    for (int y = 0; y < size; ++y) {
      const std::uint32_t pixel = pixels[y * size];
      if (pixel != previous) {
        if (pixel == argbOf(2)) green.push_back(0);
        if (pixel == argbOf(14)) yellow.push_back(0);
      }
      if (pixel == argbOf(2)) ++green.back();
      if (pixel == argbOf(14)) ++yellow.back();
      previous = pixel;
    }
    ASSERT_EQ(green.size(), 3u) << "at " << size << " px";
    ASSERT_EQ(yellow.size(), 3u) << "at " << size << " px";
    EXPECT_EQ(green[0], green[1]) << "at " << size << " px";
    EXPECT_EQ(green[1], green[2]) << "at " << size << " px";
    EXPECT_EQ(yellow[0], yellow[1]) << "at " << size << " px";
    EXPECT_EQ(yellow[1], yellow[2]) << "at " << size << " px";
  }
}

}  // namespace
}  // namespace cantorivelle
