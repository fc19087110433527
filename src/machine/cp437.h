#pragma once
// Code page 437, the character set of the PC's text display.
#include <cstdint>
#include <string>
#include <string_view>

namespace cantorivelle {

// The Unicode code point that the VGA shows for a code page 437 byte.
char32_t cp437ToUnicode(std::uint8_t byte);

// Converts UTF-8 text to code page 437; a character the code page lacks
// becomes '?'.
std::string utf8ToCp437(std::string_view utf8);

}  // namespace cantorivelle
