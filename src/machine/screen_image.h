#pragma once
// The pixels a monitor shows for the display: the framebuffer's indices
// through the palette, or the text cells through the font.
#include <cstdint>
#include <vector>

#include "machine/console_font.h"
#include "machine/display_services.h"

namespace cantorivelle {

struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
};

// Palette expansion of the 640 x 480 indexed pixels into `out`.
void expandFramebuffer(const Framebuffer& framebuffer, std::uint32_t* out);

// `font` is needed only for a text screen.
ScreenImage renderScreen(const ScreenSnapshot& screen, const ConsoleFont* font);

}  // namespace cantorivelle
