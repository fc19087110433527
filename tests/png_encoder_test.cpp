// The PNG encoder: libpng reads back exactly the pixels it was given, at
// the sizes of both screens and at an odd one.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "formats/png_encoder.h"
#include "support.h"

namespace cantorivelle {
namespace {

TEST(PngEncoder, LibpngReadsBackTheSamePixels) {
  const std::string folder = testing::freshFolder("png-encoder");
  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{720, 400}, std::pair{3, 1}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    // Every channel apart, white and black, and a pattern that tells rows apart.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint32_t>(i * 0x010307u) & 0xFFFFFFu;
    pixels.front() = 0xFFFFFF;
    pixels.back() = 0x000000;
    const std::vector<std::uint8_t> bytes = encodePng(width, height, pixels.data());
    const std::string path = folder + "/image.png";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    const ScreenImage image = testing::readPng(path);
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_EQ(image.pixels, pixels);
  }
}

}  // namespace
}  // namespace cantorivelle
