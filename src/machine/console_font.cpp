/*
 * Turns a PSF1 font's bytes into 256 glyphs placed by code page 437 byte. The header is checked
 * first, then the Unicode table behind the bitmaps is inverted into a map from code point to glyph
 * index, and last each byte's code point is looked up there and its rows copied. Whatever is wrong
 * throws FontError, so no half-filled font is returned.
 */
#include "machine/console_font.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "machine/cp437.h"

namespace cantorivelle {
namespace {

constexpr std::uint8_t kPsf1Magic0 = 0x36;
constexpr std::uint8_t kPsf1Magic1 = 0x04;
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::uint8_t kPsf1ModeHasTable = 0x02;
constexpr std::uint16_t kPsf1Separator = 0xFFFF;
constexpr std::uint16_t kPsf1StartSequence = 0xFFFE;

[[noreturn]] void fail(const std::string& why) { throw FontError(why); }

}  // namespace

ConsoleFont ConsoleFont::fromPsf(const std::vector<std::uint8_t>& data) {
  if (data.size() < 4 || data[0] != kPsf1Magic0 || data[1] != kPsf1Magic1) fail("it is not a PSF1 font");
  const std::uint8_t mode = data[2];
  const std::size_t height = data[3];
  if (height != kGlyphHeight) fail("its glyphs are not 16 rows high");
  const std::size_t glyphCount = (mode & kPsf1Mode512) ? 512 : 256;
  // The bitmaps follow a 4-byte header, one byte a row: the table starts at byte 4100 for 256
  // glyphs, at 8196 for 512.
  const std::size_t tableStart = 4 + glyphCount * height;
  if (data.size() < tableStart) fail("it is truncated");
  if (!(mode & kPsf1ModeHasTable)) fail("it has no Unicode table");

  // Unicode table: for each glyph, 16-bit code points up to a separator;
  // multi-character sequences after 0xFFFE are of no use for single bytes.
  std::unordered_map<char32_t, std::size_t> glyphOf;
  std::size_t glyph = 0;
  bool inSequence = false;
  // A table that ends early leaves the remaining glyphs unmapped, and an odd last byte is ignored.
  for (std::size_t pos = tableStart; pos + 1 < data.size() && glyph < glyphCount; pos += 2) {
    const std::uint16_t code = static_cast<std::uint16_t>(data[pos] | (data[pos + 1] << 8));
    if (code == kPsf1Separator) {
      ++glyph;
      inSequence = false;
    } else if (code == kPsf1StartSequence) {
      inSequence = true;
    } else if (!inSequence) {
      // emplace keeps the first glyph when a code point is listed twice.
      glyphOf.emplace(code, glyph);
    }
  }

  ConsoleFont font;
  int mapped = 0;
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t code = cp437ToUnicode(static_cast<std::uint8_t>(byte));
    auto found = glyphOf.find(code);
    // Counted before the '?' fallback, so substitutes do not pass for mapped characters.
    mapped += byte != 0 && found != glyphOf.end();
    if (found == glyphOf.end()) found = glyphOf.find(U'?');
    if (byte == 0 || found == glyphOf.end()) continue;  // byte 0 shows as a blank cell
    const std::uint8_t* source = &data[4 + found->second * height];
    std::copy(source, source + kGlyphHeight, font.glyphs_[byte].begin());
  }
  if (mapped == 0) fail("its Unicode table maps no character of code page 437");
  return font;
}

}  // namespace cantorivelle
