#pragma once
// An 8 x 16 console font: the glyph for each code page 437 byte. The
// program's own is built in (the Linux console's VGA font, read from its PSF
// file at build time); another can be read from a PSF file with a Unicode table.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace cantorivelle {

// What is wrong with a font's bytes.
class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ConsoleFont {
 public:
  static constexpr int kGlyphHeight = 16;
  using Glyph = std::array<std::uint8_t, kGlyphHeight>;  // one byte a row, bit 7 leftmost

  using Glyphs = std::array<Glyph, 256>;

  // Reads an uncompressed PSF1 font. Throws FontError saying what is wrong.
  static ConsoleFont fromPsf(const std::vector<std::uint8_t>& data);
  // The font built into the program.
  static const ConsoleFont& builtIn();

  explicit ConsoleFont(const Glyphs& glyphs) : glyphs_(glyphs) {}

  const Glyph& glyph(std::uint8_t cp437Byte) const { return glyphs_[cp437Byte]; }

 private:
  ConsoleFont() = default;
  Glyphs glyphs_{};
};

}  // namespace cantorivelle
