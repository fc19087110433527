#pragma once
// An 8 x 16 console font in PSF format with a Unicode table, such as the
// Linux console's VGA font, giving the glyph for each code page 437 byte.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace cantorivelle {

inline constexpr const char* kDefaultFontPath = "/usr/share/consolefonts/Uni2-VGA16.psf.gz";
inline constexpr const char* kFontPackage = "console-setup-linux";

// What is wrong with a font's bytes.
class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ConsoleFont {
 public:
  static constexpr int kGlyphHeight = 16;
  using Glyph = std::array<std::uint8_t, kGlyphHeight>;  // one byte a row, bit 7 leftmost

  // Reads an uncompressed PSF1 font. Throws FontError saying what is wrong.
  static ConsoleFont fromPsf(const std::vector<std::uint8_t>& data);

  const Glyph& glyph(std::uint8_t cp437Byte) const { return glyphs_[cp437Byte]; }

 private:
  std::array<Glyph, 256> glyphs_{};
};

}  // namespace cantorivelle
