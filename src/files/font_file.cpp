/*
 * Loads a console font by reading the file, inflating it if gzipped and parsing the result as PSF,
 * with kMaxFontBytes limiting both the file and its inflated form.
 */
#include "files/font_file.h"

#include <exception>

#include "files/bounded_file.h"
#include "files/quoted_path.h"

namespace cantorivelle {
namespace {

std::string whatIsWrong(const std::string& path, const std::exception& error) {
  return "cannot use the console font " + quotedPath(path) + ": " + error.what();
}

}  // namespace

ConsoleFont consoleFontFromFileBytes(const std::vector<std::uint8_t>& bytes) {
  return ConsoleFont::fromPsf(gunzipIfCompressed(bytes, kMaxFontBytes));
}

ConsoleFont loadConsoleFont(const std::string& path) {
  try {
    return consoleFontFromFileBytes(readBoundedFile(path, kMaxFontBytes));
  } catch (const InputError& error) {
    // Rethrown as the same type with the path added, so callers can still tell an unreadable file
    // from a bad font.
    throw InputError(whatIsWrong(path, error));
  } catch (const FontError& error) {
    throw FontError(whatIsWrong(path, error));
  }
}

}  // namespace cantorivelle
