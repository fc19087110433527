#include "machine/framebuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

namespace cantorivelle {

namespace {

// The pixels of the last framebuffer to go, and the rows it drew on: a
// program that starts again, or a test or a fuzzer that makes a machine for
// each run, then draws on pages it has instead of new ones, and clears only
// what was drawn. Trivially destroyed, so that a framebuffer that goes
// after it at exit may still find it.
struct SparePixels {
  Framebuffer::Pixels* pixels = nullptr;
  int dirtyTop = 0;
  int dirtyBottom = -1;
};
std::mutex spareGuard;
SparePixels spare;

// Sets the rows from `top` to `bottom` to colour 0; none when top > bottom.
void zeroRows(Framebuffer::Pixels& pixels, int top, int bottom) {
  if (top > bottom) return;
  std::fill(pixels.begin() + top * Framebuffer::kWidth, pixels.begin() + (bottom + 1) * Framebuffer::kWidth,
            std::uint8_t{0});
}

}  // namespace

Framebuffer::OwnedPixels Framebuffer::zeroedPixels() {
  SparePixels taken;
  {
    const std::lock_guard<std::mutex> lock(spareGuard);
    taken = std::exchange(spare, SparePixels{});
  }
  if (taken.pixels != nullptr) {
    zeroRows(*taken.pixels, taken.dirtyTop, taken.dirtyBottom);
    return OwnedPixels(taken.pixels);
  }
  // An array of bytes begins its life in the zeroed storage calloc gives.
  auto* pixels = static_cast<Pixels*>(std::calloc(1, sizeof(Pixels)));
  if (pixels == nullptr) throw std::bad_alloc();
  return OwnedPixels(pixels);
}

Framebuffer::~Framebuffer() {
  if (pixels_ == nullptr) return;
  const std::lock_guard<std::mutex> lock(spareGuard);
  if (spare.pixels == nullptr) spare = {pixels_.release(), dirtyTop_, dirtyBottom_};
}

Framebuffer& Framebuffer::operator=(Framebuffer&& other) noexcept {
  std::swap(pixels_, other.pixels_);
  std::swap(drawingColour_, other.drawingColour_);
  std::swap(dirtyTop_, other.dirtyTop_);
  std::swap(dirtyBottom_, other.dirtyBottom_);
  return *this;
}

Framebuffer::Framebuffer(const Framebuffer& other)
    : pixels_(zeroedPixels()),
      drawingColour_(other.drawingColour_),
      dirtyTop_(other.dirtyTop_),
      dirtyBottom_(other.dirtyBottom_) {
  if (dirtyTop_ <= dirtyBottom_) {
    std::memcpy(pixels_->data() + dirtyTop_ * kWidth, other.pixels_->data() + dirtyTop_ * kWidth,
                static_cast<std::size_t>(dirtyBottom_ - dirtyTop_ + 1) * kWidth);
  }
}

Framebuffer& Framebuffer::operator=(const Framebuffer& other) {
  if (this != &other) *this = Framebuffer(other);
  return *this;
}

void Framebuffer::clear() {
  zeroRows(*pixels_, dirtyTop_, dirtyBottom_);
  dirtyTop_ = kHeight;
  dirtyBottom_ = -1;
  drawingColour_ = kDefaultDrawingColour;
}

void Framebuffer::drawLine(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  if (y1 == y2) {
    fillBox(x1, y1, x2, y2, colour);
    return;
  }
  // Bresenham over the whole line; points off the screen are skipped, so a
  // clipped line has exactly the pixels of the unclipped one.
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int stepX = x1 < x2 ? 1 : -1;
  const int stepY = y1 < y2 ? 1 : -1;
  touchRows(std::max(std::min(y1, y2), 0), std::min(std::max(y1, y2), kHeight - 1));
  int error = dx + dy;
  int x = x1;
  int y = y1;
  for (;;) {
    plot(x, y, colour);
    if (x == x2 && y == y2) break;
    const int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x += stepX;
    }
    if (doubled <= dx) {
      error += dx;
      y += stepY;
    }
  }
}

void Framebuffer::drawBox(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  fillBox(x1, y1, x2, y1, colour);
  fillBox(x1, y2, x2, y2, colour);
  fillBox(x1, y1, x1, y2, colour);
  fillBox(x2, y1, x2, y2, colour);
}

void Framebuffer::fillBox(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  const int left = std::max(std::min(x1, x2), 0);
  const int right = std::min(std::max(x1, x2), kWidth - 1);
  const int top = std::max(std::min(y1, y2), 0);
  const int bottom = std::min(std::max(y1, y2), kHeight - 1);
  if (left > right || top > bottom) return;
  touchRows(top, bottom);
  for (int y = top; y <= bottom; ++y) {
    std::fill(pixels_->begin() + y * kWidth + left, pixels_->begin() + y * kWidth + right + 1, colour);
  }
}

}  // namespace cantorivelle
