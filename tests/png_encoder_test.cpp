// The PNG encoder: libpng reads back exactly the pixels it was given, at
// the sizes of both screens and at odd ones, with many colours and with the
// screens' 16.
#include <gtest/gtest.h>

#include <array>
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

// The screens' 16 colours go into a 4-bit palette, two pixels a byte, also
// at an odd width where a row ends in half a byte; a 17th colour needs RGB.
TEST(PngEncoder, SixteenColoursOrFewerMakeAFourBitPalette) {
  const std::string folder = testing::freshFolder("png-palette");
  const struct {
    int width, height, colours;
    int bitDepth, colourType;  // as the file's header gives them
  } cases[] = {{640, 480, 16, 4, 3}, {720, 400, 16, 4, 3}, {5, 3, 16, 4, 3}, {7, 2, 1, 4, 3}, {640, 480, 17, 8, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + std::to_string(c.colours) + " colours");
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.width) * c.height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<std::uint32_t>((i * 7 + i / 13) % c.colours) * 0x0F0B07u;  // rows apart, colours apart
    }
    const std::vector<std::uint8_t> bytes = encodePng(c.width, c.height, pixels.data());
    ASSERT_GT(bytes.size(), 25u);
    EXPECT_EQ(bytes[24], c.bitDepth);
    EXPECT_EQ(bytes[25], c.colourType);
    EXPECT_EQ(encodePng(c.width, c.height, pixels.data()), bytes) << "the same pixels give the same bytes";
    const std::string path = folder + "/image.png";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    const ScreenImage image = testing::readPng(path);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.pixels, pixels);
  }
}

// Indices into 16 colours give the bytes their colours give, also when two
// indices share a colour, when only some are used, and on a plain screen
// whose few other indices come after runs of the same one, the last of them
// in the final pixels.
TEST(PngEncoder, IndexedPixelsGiveTheBytesOfTheirColours) {
  std::array<std::uint32_t, 16> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<std::uint32_t>(i) * 0x0F0B07u;
  std::array<std::uint32_t, 16> shared = colours;
  shared[9] = shared[2];
  const struct {
    const char* name;
    int width, height, used;
    const std::array<std::uint32_t, 16>& colours;
    bool plain = false;
  } cases[] = {{"all 16", 640, 480, 16, colours},
               {"three of them, odd width", 7, 5, 3, colours},
               {"two indices of one colour", 33, 4, 16, shared},
               {"a plain screen", 33, 5, 0, colours, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(c.width) * c.height);
    std::vector<std::uint32_t> pixels(indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
      indices[i] = c.plain ? 3 : static_cast<std::uint8_t>(15 - (i * 7 + i / 13) % c.used);
    }
    if (c.plain) {
      indices[8 * 12 + 5] = 11;
      indices[indices.size() - 1] = 6;
    }
    for (std::size_t i = 0; i < indices.size(); ++i) pixels[i] = c.colours[indices[i]];
    EXPECT_EQ(encodeIndexedPng(c.width, c.height, indices.data(), c.colours), encodePng(c.width, c.height, pixels.data()));
  }
}

}  // namespace
}  // namespace cantorivelle
