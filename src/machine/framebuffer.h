#pragma once
// The 640 x 480, 16-colour graphics display as indexed pixels. Drawing takes
// whole pixel coordinates and clips everything to the screen.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace cantorivelle {

class Framebuffer {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr int kDefaultDrawingColour = 15;

  using Pixels = std::array<std::uint8_t, kWidth * kHeight>;

  // All colour 0. The pixels come zeroed from calloc, so the pages of a
  // screen nobody draws on are never touched; or they are those of the last
  // framebuffer to go, cleared where it was drawn on.
  Framebuffer() : pixels_(zeroedPixels()) {}
  Framebuffer(const Framebuffer& other);
  Framebuffer& operator=(const Framebuffer& other);
  // Takes the pixels without copying them; the framebuffer moved from may
  // only be assigned to or destroyed.
  Framebuffer(Framebuffer&& other) noexcept = default;
  // Exchanges the pixels: the ones this had go when `other` goes.
  Framebuffer& operator=(Framebuffer&& other) noexcept;
  // Its pixels are kept for the next framebuffer, when none are yet.
  ~Framebuffer();

  // Fills the screen with colour 0 and sets the drawing colour to 15.
  void clear();
  // Both end points included, any slope.
  void drawLine(int x1, int y1, int x2, int y2, std::uint8_t colour);
  // The four edges, corners included.
  void drawBox(int x1, int y1, int x2, int y2, std::uint8_t colour);
  // Every pixel between the corners, bounds included.
  void fillBox(int x1, int y1, int x2, int y2, std::uint8_t colour);

  std::uint8_t pixel(int x, int y) const { return (*pixels_)[y * kWidth + x]; }
  const Pixels& pixels() const { return *pixels_; }
  std::uint8_t drawingColour() const { return drawingColour_; }

 private:
  void plot(int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) (*pixels_)[y * kWidth + x] = colour;
  }
  // Rows top to bottom, already clipped to the screen, may have been drawn
  // on; an empty range (top > bottom) is nothing.
  void touchRows(int top, int bottom) {
    if (top > bottom) return;
    if (top < dirtyTop_) dirtyTop_ = top;
    if (bottom > dirtyBottom_) dirtyBottom_ = bottom;
  }

  struct FreePixels {
    void operator()(Pixels* pixels) const { std::free(pixels); }
  };
  using OwnedPixels = std::unique_ptr<Pixels, FreePixels>;
  static OwnedPixels zeroedPixels();

  OwnedPixels pixels_;
  std::uint8_t drawingColour_ = kDefaultDrawingColour;
  // The rows that may hold a colour other than 0, so that clearing a screen
  // with a few lines on it costs those lines only. Empty when top > bottom.
  int dirtyTop_ = kHeight;
  int dirtyBottom_ = -1;
};

}  // namespace cantorivelle
