#include "machine/text_renderer.h"

#include "machine/palette.h"

namespace cantorivelle {
namespace {

constexpr int kCellWidth = 9;
constexpr std::uint64_t kTicksPerBlinkHalf = 4;  // about 0.22 s, as the VGA's 16 frames

// The line-drawing characters 0xC0 to 0xDF repeat their eighth dot in the
// ninth column so that horizontal lines join; every other character leaves it blank.
bool repeatsEighthDot(std::uint8_t byte) { return byte >= 0xC0 && byte <= 0xDF; }

}  // namespace

bool blinkVisible(std::uint64_t clockTicks) { return (clockTicks / kTicksPerBlinkHalf) % 2 == 0; }

void renderText(const TextDisplay::Cells& cells, const ConsoleFont& font, bool blinkOn,
                std::uint32_t* pixels) {
  for (int row = 0; row < TextDisplay::kRows; ++row) {
    for (int column = 0; column < TextDisplay::kColumns; ++column) {
      const TextCell& cell = cells[row * TextDisplay::kColumns + column];
      const std::uint32_t foreground = packedRgb(paletteColour(cell.attribute & 0x0F));
      const std::uint32_t background = packedRgb(paletteColour((cell.attribute >> 4) & 0x07));
      const bool hidden = (cell.attribute & TextCell::kBlinkBit) && !blinkOn;
      const ConsoleFont::Glyph& glyph = font.glyph(cell.character);
      for (int line = 0; line < ConsoleFont::kGlyphHeight; ++line) {
        const std::uint8_t bits = hidden ? 0 : glyph[line];
        std::uint32_t* out = pixels + (row * ConsoleFont::kGlyphHeight + line) * kTextPixelWidth +
                             column * kCellWidth;
        for (int dot = 0; dot < 8; ++dot) out[dot] = (bits & (0x80 >> dot)) ? foreground : background;
        const bool ninth = repeatsEighthDot(cell.character) && (bits & 0x01);
        out[8] = ninth ? foreground : background;
      }
    }
  }
}

}  // namespace cantorivelle
