// Builds the program's font into it: reads an uncompressed PSF1 font and
// writes the C++ source of its 256 code page 437 glyphs. Runs on the build
// machine, at build time.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "machine/console_font.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: builtin_font_maker FONT.psf OUTPUT.cpp\n";
    return 2;
  }
  std::ifstream input(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
  try {
    const cantorivelle::ConsoleFont font = cantorivelle::ConsoleFont::fromPsf(bytes);
    std::ofstream out(argv[2]);
    out << "// Made at build time from " << argv[1] << " by builtin_font_maker.\n"
        << "#include \"machine/console_font.h\"\n\nnamespace cantorivelle {\n\n"
        << "const ConsoleFont& ConsoleFont::builtIn() {\n"
        << "  static const ConsoleFont font(Glyphs{{\n";
    for (int byte = 0; byte < 256; ++byte) {
      out << "      {";
      for (const std::uint8_t row : font.glyph(static_cast<std::uint8_t>(byte))) out << static_cast<int>(row) << ',';
      out << "},\n";
    }
    out << "  }});\n  return font;\n}\n\n}  // namespace cantorivelle\n";
    if (!out.flush()) {
      std::cerr << "builtin_font_maker: cannot write " << argv[2] << '\n';
      return 1;
    }
  } catch (const cantorivelle::FontError& error) {
    std::cerr << "builtin_font_maker: " << argv[1] << ": " << error.what() << '\n';
    return 1;
  }
  return 0;
}
