#pragma once
// The standard 16-colour palette of the VGA, as 6-bit DAC levels, and the
// 8-bit values a modern display shows for them (level x 255 / 63).
#include <array>
#include <cstdint>

namespace cantorivelle {

struct Rgb {
  std::uint8_t red, green, blue;
  bool operator==(const Rgb&) const = default;
};

// The palette entries the program draws and writes in, by name.
inline constexpr int kBlack = 0;
inline constexpr int kGreen = 2;
inline constexpr int kRed = 4;
inline constexpr int kYellow = 14;
inline constexpr int kBrightWhite = 15;

inline constexpr std::array<Rgb, 16> kDacLevels = {{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

constexpr std::uint8_t dacLevelTo8Bit(std::uint8_t level) {
  return static_cast<std::uint8_t>(level * 255 / 63);
}

// A colour as screen images hold it: 0xRRGGBB.
constexpr std::uint32_t packedRgb(const Rgb& colour) {
  return (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) | colour.blue;
}

constexpr Rgb paletteColour(int index) {
  const Rgb& level = kDacLevels[index & 0x0F];
  return {dacLevelTo8Bit(level.red), dacLevelTo8Bit(level.green), dacLevelTo8Bit(level.blue)};
}

}  // namespace cantorivelle
