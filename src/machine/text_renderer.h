#pragma once
// Draws the text cells as VGA text mode shows them: 80 x 25 cells of
// 9 x 16 dots, 720 x 400 pixels.
#include <cstdint>
#include <vector>

#include "machine/console_font.h"
#include "machine/text_display.h"

namespace cantorivelle {

inline constexpr int kTextPixelWidth = TextDisplay::kColumns * 9;
inline constexpr int kTextPixelHeight = TextDisplay::kRows * ConsoleFont::kGlyphHeight;

// The blink attribute shows its character only in the visible half of the
// VGA's blink cycle (about 1.9 Hz).
bool blinkVisible(std::uint64_t clockTicks);

// Renders into 0xRRGGBB pixels, kTextPixelWidth x kTextPixelHeight, row by row.
void renderText(const TextDisplay::Cells& cells, const ConsoleFont& font, bool blinkOn,
                std::uint32_t* pixels);

}  // namespace cantorivelle
