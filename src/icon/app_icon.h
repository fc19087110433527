#pragma once
// The application icon: two beamed eighth notes on the staves, drawn as the
// editor draws them (white boxes and stems on green and yellow lines, on
// black). One description gives both the pixels at any size and the SVG.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "machine/palette.h"

namespace cantorivelle {

// A filled rectangle on the icon's 64 x 64 unit grid, y growing downwards.
struct IconRect {
  float left, top, right, bottom;
  int colour;  // a palette index
};

inline constexpr float kIconGridUnits = 64;

// The shapes in drawing order; the first is the black background.
std::span<const IconRect> appIconShapes();

// The icon as sizePx x sizePx opaque 0xAARRGGBB pixels, rows from the top.
// Shapes are put on whole pixels, each at least one pixel wide, and lines of
// one weight keep one weight, so the small sizes stay crisp.
std::vector<std::uint32_t> appIconPixels(int sizePx);

// The same shapes as a scalable SVG document.
std::string appIconSvg();

}  // namespace cantorivelle
