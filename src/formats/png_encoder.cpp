#include "formats/png_encoder.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

namespace cantorivelle {
namespace {

// The screens have 16 colours: a 4-bit palette holds them, and with two
// pixels a byte and no filter to search for, the one encode is cheap.
constexpr std::size_t kPaletteColours = 16;
// zlib's level 3 packs a screen to about 3.7 KB in a third of the time of
// its default level 6, which saves another kilobyte.
constexpr int kCompressionLevel = 3;
// A 4 KiB window and a small hash lose 2 % on a screen (75 bytes) and leave
// zlib 32 KB of state instead of 256 KB: 48 fewer pages for a fresh process
// to fault in, which is more of a screenshot's time than the bytes are.
constexpr int kWindowBits = 12;
constexpr int kMemoryLevel = 5;

struct Palette {
  std::array<std::uint32_t, kPaletteColours> colours{};
  std::size_t count = 0;
};

// The rows libpng is given, one at a time.
class RowSource {
 public:
  virtual const png_byte* row(int y) = 0;

 protected:
  ~RowSource() = default;
};

// Rows made all at once beforehand.
struct Rows final : RowSource {
  const png_byte* row(int y) override { return bytes.data() + static_cast<std::size_t>(y) * stride; }
  std::vector<png_byte> bytes;
  std::size_t stride = 0;
};

// Each colour's palette index, found by a hash of the colour in a table
// that is never more than 1/16 full: most pixels cost one probe.
class PaletteIndex {
 public:
  // The colour's index, given it the next one if it is new; -1 when the
  // palette is full.
  int indexOf(std::uint32_t colour) {
    std::size_t slot = (colour * 0x9E3779B1u) >> (32 - kSlotBits);
    while (true) {
      Slot& entry = slots_[slot];
      if (entry.index >= 0 && entry.colour == colour) return entry.index;
      if (entry.index < 0) {
        if (palette_.count == kPaletteColours) return -1;
        entry = {colour, static_cast<int>(palette_.count)};
        palette_.colours[palette_.count++] = colour;
        return entry.index;
      }
      slot = (slot + 1) % kSlots;
    }
  }
  const Palette& palette() const { return palette_; }

 private:
  static constexpr int kSlotBits = 8;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  struct Slot {
    std::uint32_t colour = 0;
    int index = -1;
  };
  std::array<Slot, kSlots> slots_{};
  Palette palette_;
};

// The pixels as rows of two palette indices a byte, the left pixel in the
// high half, with the palette in the order the colours first appear (so that
// the same pixels always give the same bytes); nothing when there are more
// than 16 colours.
std::optional<Rows> paletteRows(int width, int height, const std::uint32_t* pixels, Palette& palette) {
  Rows rows;
  rows.stride = (static_cast<std::size_t>(width) + 1) / 2;
  rows.bytes.resize(rows.stride * static_cast<std::size_t>(height));
  PaletteIndex indices;
  const auto columns = static_cast<std::size_t>(width);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    png_byte* row = rows.bytes.data() + y * rows.stride;
    const std::uint32_t* source = pixels + y * columns;
    for (std::size_t x = 0; x < columns; x += 2) {
      const int left = indices.indexOf(source[x] & 0xFFFFFF);
      const int right = x + 1 < columns ? indices.indexOf(source[x + 1] & 0xFFFFFF) : 0;
      if (left < 0 || right < 0) return std::nullopt;
      row[x / 2] = static_cast<png_byte>(left << 4 | right);
    }
  }
  palette = indices.palette();
  return rows;
}

// The palette slot of each of the 16 indices (the low four bits of each
// byte), -1 for those that never appear; the palette takes their colours in
// the order the indices first appear, as it would the colours themselves.
// A word of eight indices the same as one already read has no new index in
// it: comparing each word with the one before and the one a row above
// passes over most of a screen's plain background and repeated lines.
std::array<int, 16> slotsByFirstAppearance(std::size_t width, std::size_t count, const std::uint8_t* indices,
                                           std::span<const std::uint32_t, 16> colours, Palette& palette) {
  std::array<int, 16> slotOf;
  slotOf.fill(-1);
  PaletteIndex found;
  unsigned met = 0;
  constexpr unsigned kEveryIndex = 0xFFFF;
  auto meet = [&](std::uint8_t index) {
    const unsigned nibble = index & 0x0F;
    if ((met >> nibble & 1) != 0) return;
    met |= 1u << nibble;
    slotOf[nibble] = found.indexOf(colours[nibble] & 0xFFFFFF);  // never full: 16 at most
  };
  auto wordAt = [indices](std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, indices + at, sizeof word);
    return word;
  };
  std::size_t next = 0;
  for (; next + 8 <= count && met != kEveryIndex; next += 8) {
    const std::uint64_t word = wordAt(next);
    if (next >= 8 && word == wordAt(next - 8)) continue;
    if (next >= width && word == wordAt(next - width)) continue;
    for (std::size_t i = 0; i < 8; ++i) meet(indices[next + i]);
  }
  for (; next < count && met != kEveryIndex; ++next) meet(indices[next]);
  palette = found.palette();
  return slotOf;
}

// Rows of indices packed two to a byte, the left pixel in the high half, as
// libpng asks for them: one row's bytes are all there is at a time.
class PackedIndexRows final : public RowSource {
 public:
  PackedIndexRows(int width, const std::uint8_t* indices, const std::array<int, 16>& slotOf)
      : width_(static_cast<std::size_t>(width)), indices_(indices), row_((width_ + 1) / 2) {
    for (unsigned pair = 0; pair < 256; ++pair) {
      byteOfPair_[pair] = static_cast<png_byte>(std::max(slotOf[pair >> 4], 0) << 4 | std::max(slotOf[pair & 0x0F], 0));
    }
  }
  const png_byte* row(int y) override {
    const std::uint8_t* source = indices_ + static_cast<std::size_t>(y) * width_;
    // Most rows of a screen are the row above again, whose bytes are still here.
    if (y > 0 && y == packedRow_ + 1 && std::memcmp(source, source - width_, width_) == 0) {
      packedRow_ = y;
      return row_.data();
    }
    packedRow_ = y;
    const std::size_t pairs = width_ / 2;
    for (std::size_t x = 0; x < pairs; ++x) {
      row_[x] = byteOfPair_[(source[2 * x] & 0x0F) << 4 | (source[2 * x + 1] & 0x0F)];
    }
    if (width_ % 2 != 0) row_[pairs] = static_cast<png_byte>(byteOfPair_[(source[width_ - 1] & 0x0F) << 4] & 0xF0);
    return row_.data();
  }

 private:
  std::size_t width_;
  const std::uint8_t* indices_;
  std::array<png_byte, 256> byteOfPair_{};
  std::vector<png_byte> row_;
  int packedRow_ = -1;  // the row whose bytes row_ holds
};

Rows rgbRows(int width, int height, const std::uint32_t* pixels) {
  Rows rows;
  rows.stride = static_cast<std::size_t>(width) * 3;
  rows.bytes.resize(rows.stride * static_cast<std::size_t>(height));
  for (std::size_t i = 0; i < rows.bytes.size() / 3; ++i) {
    rows.bytes[i * 3] = static_cast<png_byte>(pixels[i] >> 16);
    rows.bytes[i * 3 + 1] = static_cast<png_byte>(pixels[i] >> 8);
    rows.bytes[i * 3 + 2] = static_cast<png_byte>(pixels[i]);
  }
  return rows;
}

// What libpng's callbacks reach: the bytes written so far, and why it gave up.
struct Encoding {
  std::vector<std::uint8_t> out;
  std::string failure;
};

// libpng leaves an error by longjmp to encodeRows: no C++ object is alive
// between the two in any of the frames it jumps over.
[[noreturn]] void onError(png_structp png, png_const_charp message) {
  try {
    static_cast<Encoding*>(png_get_error_ptr(png))->failure = message;
  } catch (const std::bad_alloc&) {
    // encodePng then says "out of memory"
  }
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto& out = static_cast<Encoding*>(png_get_io_ptr(png))->out;
  bool outOfMemory = false;
  try {
    out.insert(out.end(), data, data + length);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  if (outOfMemory) png_error(png, "out of memory");
}

void flushNothing(png_structp) {}

// The one encode, into encoding.out; false with encoding.failure set when
// libpng failed. Kept apart from encodePng so that its frame holds nothing
// a longjmp could skip the destructor of.
bool encodeRows(int width, int height, RowSource& rows, const Palette* palette, Encoding& encoding) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &encoding, onError, onWarning);
  if (!png) {
    encoding.failure = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    if (encoding.failure.empty()) encoding.failure = "out of memory";
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &encoding, appendBytes, flushNothing);
  png_set_compression_level(png, kCompressionLevel);
  png_set_compression_window_bits(png, kWindowBits);
  png_set_compression_mem_level(png, kMemoryLevel);
  if (palette) {
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 4,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::array<png_color, kPaletteColours> entries{};
    for (std::size_t i = 0; i < palette->count; ++i) {
      entries[i] = {static_cast<png_byte>(palette->colours[i] >> 16), static_cast<png_byte>(palette->colours[i] >> 8),
                    static_cast<png_byte>(palette->colours[i])};
    }
    png_set_PLTE(png, info, entries.data(), static_cast<int>(std::max<std::size_t>(palette->count, 1)));
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
#ifdef PNG_CHECK_FOR_INVALID_INDEX_SUPPORTED
    png_set_check_for_invalid_index(png, 0);  // every index is one of the palette's: it was made from them
#endif
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  } else {
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, rows.row(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> encodePng(int width, int height, const std::uint32_t* pixels) {
  Palette palette;
  std::optional<Rows> indexed = paletteRows(width, height, pixels, palette);
  Rows rows = indexed ? std::move(*indexed) : rgbRows(width, height, pixels);
  Encoding encoding;
  encoding.out.reserve(16384);  // a screen takes a few kilobytes
  if (!encodeRows(width, height, rows, indexed ? &palette : nullptr, encoding)) {
    throw EncodingError("the PNG encoder failed: " + encoding.failure);
  }
  return std::move(encoding.out);
}

std::vector<std::uint8_t> encodeIndexedPng(int width, int height, const std::uint8_t* indices,
                                           std::span<const std::uint32_t, 16> colours) {
  Palette palette;
  const std::array<int, 16> slotOf =
      slotsByFirstAppearance(static_cast<std::size_t>(width), static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                             indices, colours, palette);
  PackedIndexRows rows(width, indices, slotOf);
  Encoding encoding;
  encoding.out.reserve(16384);
  if (!encodeRows(width, height, rows, &palette, encoding)) {
    throw EncodingError("the PNG encoder failed: " + encoding.failure);
  }
  return std::move(encoding.out);
}

}  // namespace cantorivelle
