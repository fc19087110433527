/*
 * Turns a path into one printable line. quotedPath() walks the path character by character, asking
 * printableAt() for the length of each one that may be shown, and returns the path untouched if
 * that covers all of it. Otherwise a second walk copies the printable characters and hands the
 * other bytes, one at a time, to appendEscaped().
 */
#include "files/quoted_path.h"

#include <cstdint>

namespace cantorivelle {
namespace {

// The length of the printable UTF-8 character at `at`; 0 for a control
// character (C0, DEL or C1) or a byte that does not begin a valid one.
std::size_t printableAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  const std::size_t length = lead >= 0xF5 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  // The shift leaves the lead's own bits: 0x7F >> 2 is 0x1F, five bits for a two-byte character.
  std::uint32_t code = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3Fu);
  }
  // The smallest code each length may carry, which refuses overlong forms: E0 80 AF decodes to
  // 0x2F, below 0x800.
  static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid = code >= kSmallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  return valid && code >= 0xA0 ? length : 0;
}

void appendEscaped(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default:
      // Always three digits, so a digit following in the name is not read as part of the escape:
      // byte 0x1B gives \033.
      out += '\\';
      out += static_cast<char>('0' + (byte >> 6));
      out += static_cast<char>('0' + ((byte >> 3) & 7));
      out += static_cast<char>('0' + (byte & 7));
  }
}

}  // namespace

std::string quotedPath(std::string_view path) {
  if (path.empty()) return "''";  // as the shell names an empty word
  bool plain = true;
  for (std::size_t at = 0; at < path.size() && plain;) {
    const std::size_t length = printableAt(path, at);
    plain = length > 0;
    at += length;
  }
  if (plain) return std::string(path);
  std::string out = "$'";
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t length = printableAt(path, at);
    if (length == 0) {
      appendEscaped(out, static_cast<unsigned char>(path[at++]));
      continue;
    }
    if (path[at] == '\'' || path[at] == '\\') out += '\\';
    out.append(path.substr(at, length));
    at += length;
  }
  return out + "'";
}

}  // namespace cantorivelle
