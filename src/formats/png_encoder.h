#pragma once
#include <cstdint>
#include <vector>

namespace cantorivelle {

// 0xRRGGBB pixels as the bytes of an 8-bit RGB PNG file.
std::vector<std::uint8_t> encodePng(int width, int height, const std::uint32_t* pixels);

}  // namespace cantorivelle
