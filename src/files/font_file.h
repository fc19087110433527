#pragma once
#include <string>

#include "machine/console_font.h"

namespace cantorivelle {

// A console font is a few kB; nothing larger is read, nor inflated.
inline constexpr std::size_t kMaxFontBytes = 1 << 20;

// Reads a gzip'd or plain PSF1 font file, once. Throws InputError (the file
// cannot be read) or FontError (it is no font), naming the path and what is wrong.
ConsoleFont loadConsoleFont(const std::string& path);

// The font from its file's bytes (gzip'd or plain). Throws InputError or FontError.
ConsoleFont consoleFontFromFileBytes(const std::vector<std::uint8_t>& bytes);

}  // namespace cantorivelle
