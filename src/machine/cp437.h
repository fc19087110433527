#pragma once
// Code page 437, the character set of the PC's text display.
#include <cstdint>
#include <string>
#include <string_view>

namespace cantorivelle {

// The Unicode code point that the VGA shows for a code page 437 byte.
char32_t cp437ToUnicode(std::uint8_t byte);

// Decodes the UTF-8 sequence at `at` (before `end`) and moves `at` past it;
// a malformed one gives U+FFFD, with `at` past its first byte at least.
char32_t decodeUtf8(const unsigned char*& at, const unsigned char* end);

// Converts UTF-8 text to code page 437; a character the code page lacks
// becomes '?'.
std::string utf8ToCp437(std::string_view utf8);

}  // namespace cantorivelle
