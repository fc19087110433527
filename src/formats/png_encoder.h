#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "formats/format_errors.h"

namespace cantorivelle {

// 0xRRGGBB pixels as the bytes of a PNG file: a 4-bit palette of the
// colours in the order they first appear when there are at most 16 (the
// screens), 8-bit RGB otherwise. Throws EncodingError when libpng fails.
std::vector<std::uint8_t> encodePng(int width, int height, const std::uint32_t* pixels);

// Pixels given as indices into 16 colours (the low four bits of each): the
// same bytes encodePng makes of those colours, without making them first.
std::vector<std::uint8_t> encodeIndexedPng(int width, int height, const std::uint8_t* indices,
                                           std::span<const std::uint32_t, 16> colours);

}  // namespace cantorivelle
