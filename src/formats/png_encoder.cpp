#include "formats/png_encoder.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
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

struct Palette {
  std::array<std::uint32_t, kPaletteColours> colours{};
  std::size_t count = 0;
};

struct Rows {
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

// Indices into `colours` as rows of two palette indices a byte, with the
// palette that the same pixels given as colours would get. Each pair of
// indices is looked up once, the first time it is met, as the two pixels
// in turn: the palette takes the colours in the same order.
Rows indexedRows(int width, int height, const std::uint8_t* indices, std::span<const std::uint32_t, 16> colours,
                 Palette& palette) {
  std::array<int, 16> slotOf;
  slotOf.fill(-1);
  PaletteIndex found;
  auto slot = [&](std::uint8_t index) {
    int& known = slotOf[index & 0x0F];
    if (known < 0) known = found.indexOf(colours[index & 0x0F] & 0xFFFFFF);  // never full: 16 at most
    return known;
  };
  std::array<std::int16_t, 256> byteOfPair;
  byteOfPair.fill(-1);
  Rows rows;
  rows.stride = (static_cast<std::size_t>(width) + 1) / 2;
  rows.bytes.resize(rows.stride * static_cast<std::size_t>(height));
  const auto columns = static_cast<std::size_t>(width);
  const std::size_t pairs = columns / 2;
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    png_byte* row = rows.bytes.data() + y * rows.stride;
    const std::uint8_t* source = indices + y * columns;
    for (std::size_t x = 0; x < pairs; ++x) {
      const std::uint8_t left = source[2 * x], right = source[2 * x + 1];
      std::int16_t& known = byteOfPair[(left & 0x0F) << 4 | (right & 0x0F)];
      if (known < 0) {
        const int high = slot(left);
        known = static_cast<std::int16_t>(high << 4 | slot(right));
      }
      row[x] = static_cast<png_byte>(known);
    }
    if (columns % 2 != 0) row[pairs] = static_cast<png_byte>(slot(source[columns - 1]) << 4);
  }
  palette = found.palette();
  return rows;
}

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
bool encodeRows(int width, int height, const Rows& rows, const Palette* palette, Encoding& encoding) {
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
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  } else {
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, rows.bytes.data() + static_cast<std::size_t>(y) * rows.stride);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> encodePng(int width, int height, const std::uint32_t* pixels) {
  Palette palette;
  std::optional<Rows> indexed = paletteRows(width, height, pixels, palette);
  const Rows rows = indexed ? std::move(*indexed) : rgbRows(width, height, pixels);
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
  const Rows rows = indexedRows(width, height, indices, colours, palette);
  Encoding encoding;
  encoding.out.reserve(16384);
  if (!encodeRows(width, height, rows, &palette, encoding)) {
    throw EncodingError("the PNG encoder failed: " + encoding.failure);
  }
  return std::move(encoding.out);
}

}  // namespace cantorivelle
