/*
 * Checks the 80 x 25 text display and the conversion between Unicode and code page 437, without a
 * host or a running program. Tests build a display, either blank or from given cells and a cursor
 * position, print lines to it, and read back the rows, attributes and cursor. Much of it concerns
 * where a line goes when it is too long or the cursor is low on the screen: rows 1 to 24 scroll,
 * and row 25 stays put.
 */
#include <gtest/gtest.h>

#include <string>

#include "machine/cp437.h"
#include "machine/text_display.h"
#include "support.h"

namespace cantorivelle {
namespace {

using testing::rowText;

TEST(TextDisplay, PrintsAtTheCursorAndEndsTheLine) {
  TextDisplay display;
  display.setTextColour(2);
  display.printLine("abc");
  display.printLine("");
  display.printLine("de");
  EXPECT_EQ(rowText(display, 0), "abc");
  EXPECT_EQ(rowText(display, 1), "");
  EXPECT_EQ(rowText(display, 2), "de");
  EXPECT_EQ(display.cell(0, 0).attribute, 0x02);
  // Three lines were printed, the empty one included, so the cursor is at the start of the fourth
  // row.
  EXPECT_EQ(display.cursorRow(), 3);
  EXPECT_EQ(display.cursorColumn(), 0);
}

TEST(TextDisplay, TextPastColumn80ContinuesOnTheNextRow) {
  TextDisplay display;
  display.printLine(std::string(80, 'a') + "bc");
  EXPECT_EQ(rowText(display, 0), std::string(80, 'a'));
  EXPECT_EQ(rowText(display, 1), "bc");
  EXPECT_EQ(display.cursorRow(), 2);

  TextDisplay exact;
  // Filling column 80 and ending the line must not both advance the cursor, or it would land on
  // row 2.
  exact.printLine(std::string(80, 'x'));
  EXPECT_EQ(exact.cursorRow(), 1) << "a full row ends the line once, without a blank row";
}

TEST(TextDisplay, TextThatDoesNotFitAfterTheCursorStartsANewRow) {
  TextDisplay::Cells cells = TextDisplay::blankCells();
  for (int column = 0; column < 70; ++column) cells[column].character = '-';
  TextDisplay display(cells, 0, 70);
  // The text moves to the next row whole; it is not split at the edge, unlike text longer than a
  // full row.
  display.printLine("0123456789A");  // 11 characters, 10 columns left
  EXPECT_EQ(rowText(display, 0), std::string(70, '-'));
  EXPECT_EQ(rowText(display, 1), "0123456789A");

  TextDisplay fits(cells, 0, 70);
  fits.printLine("0123456789");  // exactly the room left
  EXPECT_EQ(rowText(fits, 0), std::string(70, '-') + "0123456789");
}

TEST(TextDisplay, TheLineEndOnRow24ScrollsRows1To24AndLeavesRow25) {
  TextDisplay::Cells cells = TextDisplay::blankCells();
  cells[24 * 80] = {'Z', 0x07};
  TextDisplay display(cells, 0, 0);
  for (int row = 0; row < 24; ++row) display.printLine(std::to_string(row));
  EXPECT_EQ(rowText(display, 0), "1");
  EXPECT_EQ(rowText(display, 22), "23");
  EXPECT_EQ(rowText(display, 23), "");
  EXPECT_EQ(rowText(display, 24), "Z") << "the last row is never scrolled";
  EXPECT_EQ(display.cursorRow(), 23);

  display.setTextColour(4);
  display.printLine("x");
  EXPECT_EQ(rowText(display, 22), "x");
  EXPECT_EQ(display.cell(23, 5).attribute, 0x04) << "the new row is blank in the current colour";
}

TEST(TextDisplay, ACursorLeftOnTheLastRowScrollsFirst) {
  TextDisplay::Cells cells = TextDisplay::blankCells();
  cells[0] = {'A', 0x07};
  cells[23 * 80] = {'B', 0x07};
  cells[24 * 80] = {'C', 0x07};
  // The constructor itself scrolls: A drops off the top, B moves from row 23 to 22, C stays, and
  // the cursor goes to column 0 of row 23.
  TextDisplay display(cells, 24, 7);
  EXPECT_EQ(display.cursorRow(), 23);
  EXPECT_EQ(display.cursorColumn(), 0);
  EXPECT_EQ(rowText(display, 0), "");
  EXPECT_EQ(rowText(display, 22), "B");
  EXPECT_EQ(rowText(display, 23), "");
  EXPECT_EQ(rowText(display, 24), "C");
}

TEST(TextDisplay, ColoursAbove15Blink) {
  struct Case {
    int colour;
    std::uint8_t attribute;
  };
  // Colours 16 to 31 repeat 0 to 15 with the blink bit 0x80 set: 20 is 16 + 4, which gives 0x84.
  for (const Case& c : {Case{0, 0x00}, Case{2, 0x02}, Case{14, 0x0E}, Case{15, 0x0F}, Case{16, 0x80},
                        Case{20, 0x84}, Case{31, 0x8F}}) {
    TextDisplay display;
    display.setTextColour(c.colour);
    EXPECT_EQ(display.attribute(), c.attribute) << "colour " << c.colour;
  }
  EXPECT_TRUE(TextDisplay::isValidColour(31));
  EXPECT_FALSE(TextDisplay::isValidColour(32));
  EXPECT_FALSE(TextDisplay::isValidColour(-1));
}

TEST(TextDisplay, ClearScreenBlanksEveryRowInTheCurrentColour) {
  TextDisplay display;
  display.printLine("hello");
  display.setTextColour(4);
  display.clearScreen();
  for (int row = 0; row < 25; ++row) EXPECT_EQ(rowText(display, row), "");
  // Clearing reaches the last row too, although scrolling leaves it alone.
  EXPECT_EQ(display.cell(24, 79).attribute, 0x04);
  EXPECT_EQ(display.cursorRow(), 0);
  EXPECT_EQ(display.cursorColumn(), 0);
}

TEST(CodePage437, FrenchTextConvertsToItsBytes) {
  EXPECT_EQ(utf8ToCp437("Pavé"), "Pav\x82");
  EXPECT_EQ(utf8ToCp437("système"), "syst\x8Ame");
  // The literal is split after \x90 because the c of "crit" is a hex digit and would be read as
  // part of the escape.
  EXPECT_EQ(utf8ToCp437("Écrit à ô"), "\x90" "crit \x85 \x93");
  // The euro sign has no place in code page 437, so a question mark stands in for it.
  EXPECT_EQ(utf8ToCp437("€"), "?");
  EXPECT_EQ(cp437ToUnicode(0x82), U'é');
  EXPECT_EQ(cp437ToUnicode(0xC4), U'─');
}

}  // namespace
}  // namespace cantorivelle
