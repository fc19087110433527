// Fonts as the program meets them: built in, or named with --font, read at
// start in every mode, and refused with a reason when they are not what they
// should be.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/font_file.h"
#include "support.h"

namespace cantorivelle {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A small PSF1 font: 256 glyphs, 16 rows, glyph i mapped to code point i
// for printable ASCII.
Bytes asciiFont(bool withMappings = true) {
  // The PSF1 header: two magic bytes, a mode byte whose 0x02 says that a Unicode table follows,
  // and the glyph height. With 256 glyphs of 16 bytes, the table starts at byte 4 + 4096 = 4100.
  Bytes font = {0x36, 0x04, 0x02, 16};
  for (int glyph = 0; glyph < 256; ++glyph) {
    // Glyph 0 is blank and the others have ink in rows 3 to 12 only, so a test can tell a drawn
    // glyph by row 3 and its blank top by row 0.
    for (int row = 0; row < 16; ++row) font.push_back(glyph != 0 && row > 2 && row < 13 ? 0x3C : 0);
  }
  for (int glyph = 0; glyph < 256; ++glyph) {
    // Each glyph's entry is a list of little-endian 16-bit code points ended by 0xFFFF: glyph 0x41
    // gives 41 00 FF FF. Without mappings the table is still there, but holds nothing but the 256
    // terminators.
    if (withMappings && glyph >= 0x20 && glyph < 0x7F) font.insert(font.end(), {static_cast<std::uint8_t>(glyph), 0});
    font.insert(font.end(), {0xFF, 0xFF});
  }
  return font;
}

Bytes gzipped(const Bytes& data) {
  // The data is packed by one deflate call, so the buffer must hold the whole result at once. The
  // 64 bytes on top leave room for gzip's header and trailer, which are larger than zlib's.
  Bytes out(compressBound(static_cast<uLong>(data.size())) + 64);
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own.
  deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

void writeFile(const std::string& path, const Bytes& bytes) {
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // a test hands it to the program.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

TEST(FontFiles, BadFontsAreRefusedAtStartWithWhatIsWrong) {
  const std::string folder = testing::freshFolder("bad-fonts");
  auto at = [&](const std::string& name) { return folder + "/" + name; };
  const Bytes good = asciiFont();

  Bytes truncatedGzip = gzipped(good);
  // These 8 bytes are the checksum and the length. The compressed data before them is whole, so
  // only a reader that insists on the trailer notices the loss.
  truncatedGzip.resize(truncatedGzip.size() - 8);  // the trailer
  Bytes trailingData = gzipped(good);
  trailingData.insert(trailingData.end(), {'x', 'y', 'z'});
  Bytes wrongHeight = good;
  // Byte 3 is the height and byte 2, below, the mode. One byte is changed in each copy and the
  // rest stays good, so the refusal can only come from that field.
  wrongHeight[3] = 8;
  Bytes noTable = good;
  noTable[2] = 0;
  writeFile(at("truncated.psf.gz"), truncatedGzip);
  writeFile(at("trailing.psf.gz"), trailingData);
  writeFile(at("bomb.psf.gz"), gzipped(Bytes(64 << 20, 0)));  // 64 MiB of zeros in 64 kB
  // One byte over the limit: 1,048,577.
  writeFile(at("large.psf"), Bytes((1 << 20) + 1, 0x36));
  writeFile(at("text.psf"), Bytes{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
  writeFile(at("empty-table.psf"), asciiFont(false));
  writeFile(at("wrong-height.psf"), wrongHeight);
  writeFile(at("no-table.psf"), noTable);
  // The header is good, but the data ends inside the glyphs: (1000 - 4) / 16 = 62.25, a quarter
  // into glyph 62.
  writeFile(at("short.psf"), Bytes(good.begin(), good.begin() + 1000));
  ASSERT_EQ(mkfifo(at("fifo.psf").c_str(), 0600), 0);
  std::filesystem::create_directory(at("folder.psf"));

  struct Case {
    std::string path;
    std::string says;
  };
  const Case cases[] = {
      {at("absent.psf"), "No such file or directory"},
      {at("folder.psf"), "it is a folder, not a regular file"},
      {at("fifo.psf"), "it is a FIFO, not a regular file"},  // at once: a FIFO is never opened
      {"/dev/zero", "it is a device, not a regular file"},
      {at("large.psf"), "it is larger than 1 MiB"},
      {at("bomb.psf.gz"), "it decompresses to more than 1 MiB"},
      {at("truncated.psf.gz"), "its gzip stream is truncated"},
      {at("trailing.psf.gz"), "it has data after its gzip stream"},
      {at("text.psf"), "it is not a PSF1 font"},
      {at("wrong-height.psf"), "its glyphs are not 16 rows high"},
      {at("no-table.psf"), "it has no Unicode table"},
      {at("empty-table.psf"), "its Unicode table maps no character of code page 437"},
      {at("short.psf"), "it is truncated"},
  };
  for (const Case& c : cases) {
    // Headless too, and with an output that the refusal must not touch.
    const std::string output = at("kept.mid");
    // Written again for each case, so that a run that spoils the file fails its own case and not
    // the next ones.
    writeFile(output, Bytes{'o', 'l', 'd'});
    const auto result = testing::runCommand(testing::programPath() + " --headless --midi '" + output + "' --font '" +
                                                c.path + "'",
                                            "22b s");
    EXPECT_EQ(result.status, 1) << c.path;
    EXPECT_NE(result.err.find("cannot use the console font " + c.path + ": " + c.says), std::string::npos)
        << c.path << ": " << result.err;
    std::ifstream kept(output);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old") << c.path;
  }
}

TEST(FontFiles, AGoodChosenFontIsAcceptedGzippedOrPlain) {
  const std::string folder = testing::freshFolder("good-fonts");
  writeFile(folder + "/plain.psf", asciiFont());
  writeFile(folder + "/packed.psf.gz", gzipped(asciiFont()));
  // gzip allows members one after the other, as `cat a.gz b.gz` makes them.
  const Bytes font = asciiFont();
  // The cut falls inside glyph 124, since (2000 - 4) / 16 = 124.75. The first member thus holds
  // the glyph of 'A', number 65, but its mapping comes in the second; a reader that stopped after
  // one member would find a truncated font.
  Bytes members = gzipped(Bytes(font.begin(), font.begin() + 2000));
  const Bytes rest = gzipped(Bytes(font.begin() + 2000, font.end()));
  members.insert(members.end(), rest.begin(), rest.end());
  writeFile(folder + "/members.psf.gz", members);
  for (const std::string name : {"plain.psf", "packed.psf.gz", "members.psf.gz"}) {
    const auto result = testing::runCommand(testing::programPath() + " --headless --font '" + folder + "/" + name + "'");
    EXPECT_EQ(result.status, 0) << name << ": " << result.err;
  }
  // Read in this process as well, since an exit status of 0 does not show which glyphs were taken.
  const ConsoleFont read = consoleFontFromFileBytes(members);
  EXPECT_EQ(read.glyph('A')[3], 0x3C) << "the Unicode table, in the second member, maps it";
  EXPECT_EQ(read.glyph('A')[0], 0);
  EXPECT_EQ(read.glyph(0)[3], 0) << "byte 0 is blank";
}

// The built-in glyphs are those of Debian's VGA console font, which the build read.
TEST(FontFiles, TheBuiltInFontIsTheConsoleFontGlyphForGlyph) {
  const std::string debianFont = "/usr/share/consolefonts/Uni2-VGA16.psf.gz";
  if (!std::filesystem::exists(debianFont)) GTEST_SKIP() << debianFont << " is not installed (console-setup-linux)";
  const ConsoleFont fromFile = loadConsoleFont(debianFont);
  // Counts the rows with ink, out of 256 * 16 = 4096. Two wholly blank fonts would also be equal,
  // and this count tells them apart from real ones.
  int inked = 0;
  for (int byte = 0; byte < 256; ++byte) {
    const auto cp437Byte = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(ConsoleFont::builtIn().glyph(cp437Byte), fromFile.glyph(cp437Byte)) << "byte " << byte;
    for (const std::uint8_t row : ConsoleFont::builtIn().glyph(cp437Byte)) inked += row != 0;
  }
  EXPECT_GT(inked, 1000) << "the glyphs are drawn, not blank";
}

// Without --font, no run opens a font file, even one that shows text.
TEST(FontFiles, NoFontFileIsReadUnlessOneIsNamed) {
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "strace is not installed";
  const std::string folder = testing::freshFolder("no-font-read");
  const std::string trace = folder + "/trace";
  // LeakSanitizer cannot work under a tracer: a sanitized build runs without it here.
  const auto result = testing::runCommand("ASAN_OPTIONS=detect_leaks=0 strace -f -e trace=open,openat -o '" + trace +
                                              "' " + testing::programPath() +
                                              " --headless --screenshot '" + folder + "/shot.png'",
                                          "22b s");
  ASSERT_EQ(result.status, 0) << result.err;
  std::ifstream log(trace);
  const std::string opened(std::istreambuf_iterator<char>(log), {});
  // This comes first because an empty trace would pass the two checks after it. The screenshot's
  // path holds the folder's name, so its opening proves that the trace works.
  EXPECT_NE(opened.find("no-font-read"), std::string::npos) << "the trace sees the folder of the run's own file";
  EXPECT_EQ(opened.find("consolefonts"), std::string::npos) << opened;
  EXPECT_EQ(opened.find(".psf"), std::string::npos) << opened;
}

}  // namespace
}  // namespace cantorivelle
