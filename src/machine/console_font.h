#pragma once
// An 8 x 16 console font in PSF format with a Unicode table, such as the
// Linux console's VGA font, giving the glyph for each code page 437 byte.
#include <array>
#include <cstdint>
#include <string>

namespace cantorivelle {

inline constexpr const char* kDefaultFontPath = "/usr/share/consolefonts/Uni2-VGA16.psf.gz";
inline constexpr const char* kFontPackage = "console-setup-linux";

class ConsoleFont {
 public:
  static constexpr int kGlyphHeight = 16;
  using Glyph = std::array<std::uint8_t, kGlyphHeight>;  // one byte a row, bit 7 leftmost

  // Reads a gzip'd or plain PSF1 file. Fails with a message naming the path,
  // what is wrong and the package that provides the font.
  static ConsoleFont load(const std::string& path);

  const Glyph& glyph(std::uint8_t cp437Byte) const { return glyphs_[cp437Byte]; }

 private:
  std::array<Glyph, 256> glyphs_{};
};

}  // namespace cantorivelle
