#pragma once
// Sharp scaling: the picture is first enlarged by nearest neighbour to the
// largest whole multiple that fits the window, on each axis, then smoothly
// to the window's 4:3 area. Every line then keeps the same weight at any
// size, and a whole multiple is exact to the pixel. The window and the page
// (through the WebAssembly module) both size their picture by it.
namespace cantorivelle {

struct PictureArea {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PictureArea&) const = default;
};

struct SharpScaling {
  PictureArea area;  // the largest 4:3 picture that fits the window, centred
  int wholeX = 1;    // the whole multiples of the source, at least 1
  int wholeY = 1;
  bool operator==(const SharpScaling&) const = default;
};

SharpScaling sharpScaling(int sourceWidth, int sourceHeight, int windowWidth, int windowHeight);

// Whole multiples only: the picture is the source enlarged by the whole
// multiples of sharpScaling, nothing smoothed, centred in black borders.
// A source of square pixels keeps one multiple on both axes.
SharpScaling integerScaling(int sourceWidth, int sourceHeight, int windowWidth, int windowHeight);

}  // namespace cantorivelle
