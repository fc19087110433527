// Paths in messages: one message stays one line, and the name reads back.
#include <gtest/gtest.h>

#include <string>

#include "files/quoted_path.h"

namespace cantorivelle {
namespace {

// The result is either the path untouched or the whole path in shell-style $'...' quotes. An
// apostrophe alone does not cause quoting; once quoted, it needs a backslash.
TEST(QuotedPath, PrintableNamesStayAsTheyAreAndOthersAreEscaped) {
  // Escapes take three octal digits, so byte 0xff becomes \377. Valid UTF-8 survives even beside a
  // bad byte, while overlong forms, surrogates and C1 controls are escaped byte by byte.
  const struct {
    std::string path;
    std::string shown;
  } kCases[] = {
      {"melody.mid", "melody.mid"},
      {"dir/a b's.wav", "dir/a b's.wav"},
      {"mélodie ♪.mid", "mélodie ♪.mid"},
      {"a\nb", "$'a\\nb'"},
      {"tab\there\r", "$'tab\\there\\r'"},
      {"it's\n\\", "$'it\\'s\\n\\\\'"},
      {"\x1b[31mred", "$'\\033[31mred'"},
      {"del\x7f", "$'del\\177'"},
      {"bad\xff utf8 é", "$'bad\\377 utf8 é'"},
      {"cut\xc3", "$'cut\\303'"},
      {"overlong\xc0\xaf", "$'overlong\\300\\257'"},
      {"c1\xc2\x9b", "$'c1\\302\\233'"},
      {"surrogate\xed\xa0\x80", "$'surrogate\\355\\240\\200'"},
  };
  for (const auto& testCase : kCases) EXPECT_EQ(quotedPath(testCase.path), testCase.shown) << testCase.path;
}

}  // namespace
}  // namespace cantorivelle
