#include "files/font_file.h"

#include <stdexcept>

#include "files/bounded_file.h"
#include "files/quoted_path.h"

namespace cantorivelle {

ConsoleFont consoleFontFromFileBytes(const std::vector<std::uint8_t>& bytes) {
  return ConsoleFont::fromPsf(gunzipIfCompressed(bytes, kMaxFontBytes));
}

ConsoleFont loadConsoleFont(const std::string& path) {
  try {
    return consoleFontFromFileBytes(readBoundedFile(path, kMaxFontBytes));
  } catch (const std::runtime_error& error) {  // InputError, FontError
    throw std::runtime_error("cannot use the console font " + quotedPath(path) + ": " + error.what());
  }
}

}  // namespace cantorivelle
