/*
 * Gives the tests their contact with the outside world: shell commands, scratch folders, and PNG
 * and WAV files. Commands run with their three standard streams tied to files in a scratch folder,
 * which are read back once the command ends. Images and sound are decoded by libpng and
 * libsndfile, so the program's own encoders are checked against separate implementations. Files
 * that cannot be read or written raise std::runtime_error, which fails the calling test.
 */
#include "support.h"

#include <png.h>
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace cantorivelle::testing {

// The single quotes keep a path with spaces as one shell word when it is joined into a command.
std::string programPath() { return std::string("'") + CANTORIVELLE_BINARY + "'"; }

std::string freshFolder(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(CANTORIVELLE_TEST_OUTPUT) / "files" / name;
  // Deletes whatever an earlier call with the same name left, so two sets of files needed together
  // must have different names.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

CommandResult runCommand(const std::string& command, const std::string& input) {
  static int calls = 0;
  // The process id separates test processes running at once, and the counter separates calls
  // within one process.
  const std::string folder = freshFolder("command-" + std::to_string(getpid()) + "-" + std::to_string(++calls));
  const std::string inPath = folder + "/in", outPath = folder + "/out", errPath = folder + "/err";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the shell opens it.
  std::ofstream(inPath, std::ios::binary) << input;
  CommandResult result;
  // The redirections are appended to the text, so in a list of commands they bind to the last one
  // unless the list is grouped.
  const int raw = std::system((command + " <'" + inPath + "' >'" + outPath + "' 2>'" + errPath + "'").c_str());
  // A shell that did not exit normally has no exit status and is reported as -1.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  auto slurp = [](const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  };
  result.out = slurp(outPath);
  result.err = slurp(errPath);
  return result;
}

ScreenImage readPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("cannot read " + path);
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it. libpng then converts to 8-bit RGB.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) throw std::runtime_error("bad PNG " + path);
  ScreenImage result;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.pixels.resize(static_cast<std::size_t>(result.width) * result.height);
  for (std::size_t i = 0; i < result.pixels.size(); ++i) {
    // Packs the bytes as 0xRRGGBB: AA, 00, 00 becomes 0xAA0000.
    result.pixels[i] = (std::uint32_t{bytes[i * 3]} << 16) | (std::uint32_t{bytes[i * 3 + 1]} << 8) | bytes[i * 3 + 2];
  }
  return result;
}

std::string repeat(const std::string& keys, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += keys;
  return out;
}

std::string rowText(const TextDisplay::Cells& cells, int row) {
  std::string text;
  for (int column = 0; column < TextDisplay::kColumns; ++column) {
    text += static_cast<char>(cells[row * TextDisplay::kColumns + column].character);
  }
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

Wav readWav(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
  Wav wav;
  wav.rateHz = info.samplerate;
  wav.channels = info.channels;
  // A frame holds one sample per channel, while sf_read_short counts single samples.
  wav.samples.resize(static_cast<std::size_t>(info.frames) * info.channels);
  const sf_count_t got = sf_read_short(file, wav.samples.data(), static_cast<sf_count_t>(wav.samples.size()));
  // Closed before the checks below, so a throw does not leak the handle.
  sf_close(file);
  if (info.format != (SF_FORMAT_WAV | SF_FORMAT_PCM_16)) throw std::runtime_error(path + " is not a 16-bit PCM WAV");
  if (got != static_cast<sf_count_t>(wav.samples.size())) throw std::runtime_error(path + " holds fewer samples than it says");
  return wav;
}

std::vector<std::uint8_t> referenceWav(const std::string& path, const std::vector<std::int16_t>& samples, int rateHz) {
  SF_INFO info{};
  info.samplerate = rateHz;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
  const sf_count_t wrote = sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  // Closing comes first in the condition so that it happens even after a short write. It also
  // completes the file before it is read back.
  if (sf_close(file) != 0 || wrote != static_cast<sf_count_t>(samples.size())) {
    throw std::runtime_error("cannot write " + path);
  }
  std::ifstream written(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(written), {}};
}

}  // namespace cantorivelle::testing
