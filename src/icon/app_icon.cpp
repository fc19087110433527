#include "icon/app_icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace cantorivelle {
namespace {

// A green staff over a yellow one, as on the screen; the first note sits on
// the yellow staff's middle line, the second on the green staff's lowest.
constexpr std::array<IconRect, 12> kShapes = {{
    {0, 0, 64, 64, kBlack},
    {0, 14, 64, 16, kGreen},
    {0, 22, 64, 24, kGreen},
    {0, 30, 64, 32, kGreen},
    {0, 42, 64, 44, kYellow},
    {0, 50, 64, 52, kYellow},
    {0, 58, 64, 60, kYellow},
    {14, 45, 26, 57, kBrightWhite},  // note boxes
    {36, 25, 48, 37, kBrightWhite},
    {24, 6, 26, 57, kBrightWhite},   // stems from the boxes' right edges
    {46, 6, 48, 37, kBrightWhite},
    {24, 4, 48, 8, kBrightWhite},    // the beam over both stems
}};

std::uint32_t argb(int colour) {
  const Rgb rgb = paletteColour(colour);
  return 0xFF000000u | std::uint32_t{rgb.red} << 16 | std::uint32_t{rgb.green} << 8 | rgb.blue;
}

// The pixel span [first, last) of the unit span [from, to) at `scale` pixels
// a unit: as many pixels as the span is wide (at least one), from whichever
// end lies nearer a pixel boundary. Shapes of the same width thus keep the
// same width in pixels, and shapes that share an edge keep sharing it.
std::pair<int, int> pixelSpan(float from, float to, float scale, int limit) {
  const float first = from * scale;
  const float last = to * scale;
  const int width = std::max(1, static_cast<int>(std::lround(last - first)));
  int start = 0;
  if (std::abs(first - std::round(first)) <= std::abs(last - std::round(last))) {
    start = static_cast<int>(std::lround(first));
  } else {
    start = static_cast<int>(std::lround(last)) - width;
  }
  start = std::clamp(start, 0, limit - std::min(width, limit));
  return {start, std::min(start + width, limit)};
}

}  // namespace

std::span<const IconRect> appIconShapes() { return kShapes; }

std::vector<std::uint32_t> appIconPixels(int sizePx) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(sizePx) * sizePx);
  const float scale = static_cast<float>(sizePx) / kIconGridUnits;
  for (const IconRect& shape : kShapes) {
    const auto [left, right] = pixelSpan(shape.left, shape.right, scale, sizePx);
    const auto [top, bottom] = pixelSpan(shape.top, shape.bottom, scale, sizePx);
    for (int y = top; y < bottom; ++y) {
      std::fill(pixels.begin() + y * sizePx + left, pixels.begin() + y * sizePx + right, argb(shape.colour));
    }
  }
  return pixels;
}

std::string appIconSvg() {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\" "
      "shape-rendering=\"crispEdges\">\n";
  for (const IconRect& shape : kShapes) {
    char line[160];
    std::snprintf(line, sizeof line, "  <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"#%06X\"/>\n",
                  shape.left, shape.top, shape.right - shape.left, shape.bottom - shape.top,
                  argb(shape.colour) & 0xFFFFFFu);
    svg += line;
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace cantorivelle
