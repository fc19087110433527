/*
 * Turns a snapshot of the display into 0xRRGGBB pixels; the display mode decides both the image
 * size and which routine fills it.
 */
#include "machine/screen_image.h"

#include <array>

#include "machine/palette.h"
#include "machine/text_renderer.h"

namespace cantorivelle {

void expandFramebuffer(const Framebuffer& framebuffer, std::uint32_t* out) {
  std::array<std::uint32_t, 16> colours;
  for (int index = 0; index < 16; ++index) colours[index] = packedRgb(paletteColour(index));
  const auto& pixels = framebuffer.pixels();
  // The mask keeps the index within the 16 colours, so 0x1F draws as colour 15.
  for (std::size_t i = 0; i < pixels.size(); ++i) out[i] = colours[pixels[i] & 0x0F];
}

ScreenImage renderScreen(const ScreenSnapshot& screen, const ConsoleFont* font) {
  ScreenImage image;
  if (screen.mode == DisplayMode::graphics) {
    image.width = Framebuffer::kWidth;
    image.height = Framebuffer::kHeight;
    // The buffer gets its full size before drawing, because both routines write through a bare
    // pointer and cannot grow it.
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    expandFramebuffer(screen.graphics, image.pixels.data());
  } else {
    image.width = kTextPixelWidth;
    image.height = kTextPixelHeight;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    renderText(screen.text, *font, screen.blinkOn, image.pixels.data());
  }
  return image;
}

}  // namespace cantorivelle
