/*
 * Writes files through a temporary one: the PendingFile constructor creates it, a writer fills its
 * descriptor, and commit syncs, closes and renames it over the final path. Errors found on the way
 * throw OutputError through fail, and the destructor removes a temporary file that was not
 * committed. writeBytes and writePng commit by themselves, while WavWriter takes any number of
 * write calls and needs its own commit at the end.
 */
#include "output/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <png.h>
#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace cantorivelle {
namespace {
constexpr std::size_t kWavBufferSamples = 1 << 16;  // 128 KiB a write
}

PendingFile::PendingFile(std::string path) : path_(std::move(path)) {
  const std::filesystem::path target(path_);
  // A path ending in a slash, such as "takes/", has an empty filename.
  if (target.filename().empty()) fail("it names a folder, not a file");
  std::error_code error;
  if (std::filesystem::is_directory(target, error)) fail("it is a folder");
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::string temporaryName = target.filename().string();  // hidden, beside the final file
  // "song.mid" becomes ".song.mid.XXXXXX", whose X's mkstemp replaces in place; sharing the folder
  // keeps the later rename within one file system.
  temporaryName.insert(0, 1, '.');
  temporaryName += ".XXXXXX";
  std::string pattern = (folder / temporaryName).string();
  descriptor_ = mkstemp(pattern.data());
  if (descriptor_ < 0) fail(std::strerror(errno));
  temporaryPath_ = pattern;
  // mkstemp opens the file to its owner alone; 0644 lets other users read the result.
  fchmod(descriptor_, 0644);
}

PendingFile::~PendingFile() {
  if (committed_) return;
  if (descriptor_ >= 0) close(descriptor_);
  if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
}

void PendingFile::fail(const std::string& reason) const {
  throw OutputError("cannot write " + path_ + ": " + reason);
}

void PendingFile::commit() {
  if (fsync(descriptor_) != 0 || close(descriptor_) != 0) {
    descriptor_ = -1;
    fail(std::strerror(errno));
  }
  descriptor_ = -1;
  if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) fail(std::strerror(errno));
  committed_ = true;
}

void writeBytes(PendingFile& file, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(file.descriptor(), bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) file.fail(std::strerror(errno));
    done += static_cast<std::size_t>(wrote);
  }
  file.commit();
}

void writePng(PendingFile& file, int width, int height, const std::uint32_t* pixels) {
  // fclose closes this copy, leaving the original descriptor open for commit to sync and close.
  const int copy = dup(file.descriptor());
  FILE* stream = copy >= 0 ? fdopen(copy, "wb") : nullptr;
  if (stream == nullptr) file.fail(std::strerror(errno));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  bool written = false;
  // A libpng error jumps back here with a nonzero value, which skips the block and leaves
  // `written` false.
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, stream);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = pixels[y * width + x];
        // 0x12AB34 gives the bytes 0x12, 0xAB and 0x34, as each cast drops the higher bits.
        row[x * 3] = static_cast<png_byte>(pixel >> 16);
        row[x * 3 + 1] = static_cast<png_byte>(pixel >> 8);
        row[x * 3 + 2] = static_cast<png_byte>(pixel);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  const bool flushed = std::fclose(stream) == 0;
  if (!written || !flushed) file.fail("the PNG could not be written");
  file.commit();
}

WavWriter::WavWriter(const std::string& path, std::uint32_t rateHz) : file_(path) {
  SF_INFO format{};
  format.samplerate = static_cast<int>(rateHz);
  format.channels = 1;
  format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  // SF_FALSE makes sf_close leave the descriptor open, since PendingFile closes it.
  sound_ = sf_open_fd(file_.descriptor(), SFM_WRITE, &format, SF_FALSE);
  if (sound_ == nullptr) file_.fail(sf_strerror(nullptr));
  // The buffer holds fewer than 65536 samples between writes, so adding up to 8192 more needs no
  // reallocation.
  buffer_.reserve(kWavBufferSamples + 8192);
}

WavWriter::~WavWriter() {
  if (sound_ != nullptr) sf_close(sound_);
}

void WavWriter::write(const std::int16_t* samples, std::size_t count) {
  buffer_.insert(buffer_.end(), samples, samples + count);
  written_ += count;
  if (buffer_.size() >= kWavBufferSamples) flushBuffer();
}

void WavWriter::flushBuffer() {
  const auto count = static_cast<sf_count_t>(buffer_.size());
  if (count > 0 && sf_write_short(sound_, buffer_.data(), count) != count) file_.fail(sf_strerror(sound_));
  buffer_.clear();
}

void WavWriter::commit() {
  flushBuffer();
  const int status = sf_close(sound_);
  // Cleared before fail can throw, so that the destructor does not close the handle a second time.
  sound_ = nullptr;
  if (status != 0) file_.fail(sf_error_number(status));
  file_.commit();
}

}  // namespace cantorivelle
