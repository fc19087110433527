/*
 * Runs the whole program on the simulated machine and checks its text screens as they stand when
 * the timed waits begin. A captured run stores a copy of the display and the clock at each wait,
 * so one run yields the title, the instructions and the last screen for later comparison. Other
 * tests schedule key presses to shorten a wait, or start from a screen with the cursor on its last
 * row. The rendering tests turn text cells into pixels and compare them with the font's glyphs and
 * the expected colours.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "files/font_file.h"
#include "files/output_file.h"
#include "formats/png_encoder.h"
#include "hosts/sim/sim_host.h"
#include "machine/palette.h"
#include "machine/screen_image.h"
#include "machine/text_renderer.h"
#include "program/program_state.h"
#include "program/run_sequence.h"
#include "support.h"

namespace cantorivelle {
namespace {

// What one timed wait looked like as it began: its requested length, the clock, and a copy of the
// display that later printing cannot change.
struct WaitCapture {
  int seconds;
  Cycles at;
  TextDisplay display;
};

// Runs the program on the simulated machine, keeping the text display as
// each timed wait begins.
struct CapturedRun {
  // Outlives the display services, which are local to the constructor, so tests can still read the
  // final clock after the run.
  SimHost host;
  std::vector<WaitCapture> waits;
  int status = -1;

  explicit CapturedRun(std::vector<std::pair<Cycles, std::string>> presses = {},
                       TextDisplay startingText = TextDisplay()) {
    // Presses are scheduled before the run starts because the constructor returns only when the
    // program has ended.
    for (auto& [at, text] : presses) host.schedulePress(at, text);
    DisplayServices io(host, std::move(startingText));
    // Registered before runToEnd() so that the first wait is caught too.
    io.onTimedWait([&](int seconds) { waits.push_back({seconds, host.now(), io.text()}); });
    ProgramState state;
    status = runToEnd(state, io);
  }
};

using testing::rowText;

// The colour of a row's first non-blank character.
int rowColour(const TextDisplay& display, int row) {
  for (int column = 0; column < TextDisplay::kColumns; ++column) {
    if (display.cell(row, column).character != ' ') return display.cell(row, column).attribute;
  }
  // A blank row has no colour to report; -1 matches no attribute.
  return -1;
}

TEST(StartUpScreens, TitleAndInstructionsStandOnTheirRowsInTheirColours) {
  CapturedRun run;
  ASSERT_EQ(run.waits.size(), 3u);
  const TextDisplay& title = run.waits[0].display;
  EXPECT_EQ(rowText(title, 2), "                             C A N T O R I V E L L E");
  EXPECT_EQ(rowColour(title, 2), 2);
  // Only the indent and first letter are compared: 20 blanks, then the letter in column 21.
  EXPECT_EQ(rowText(title, 14).substr(0, 21), std::string(20, ' ') + "P");
  EXPECT_EQ(rowText(title, 15).substr(0, 22), std::string(21, ' ') + "C");
  EXPECT_EQ(rowColour(title, 14), 14);
  EXPECT_EQ(rowColour(title, 15), 14);
  EXPECT_EQ(rowText(title, 20), "                            Veuillez attendre ....");
  EXPECT_EQ(rowColour(title, 20), 4);
  for (int row : {0, 1, 3, 13, 16, 19, 21, 22, 23}) EXPECT_EQ(rowText(title, row), "") << "row " << row + 1;

  const TextDisplay& keys = run.waits[1].display;
  EXPECT_EQ(run.waits[1].seconds, 2);
  // The bytes are code page 437, where 0x82 is é.
  const char* lines[] = {"                   Ajouter une note ..............ESPACE.",
                         "                   Monter d'un ton ...............Pav\x82 num. 8.",
                         "                   Baisser d'un ton ..............Pav\x82 num. 2.",
                         "                   Terminer la musique ...........Touche S",
                         "                   Quitter Cantorivelle ..........Touch Q"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rowText(keys, 2 + i), lines[i]);
    EXPECT_EQ(rowColour(keys, 2 + i), 2);
  }
  EXPECT_EQ(rowText(keys, 0), "");
  EXPECT_EQ(rowText(keys, 7), "");

  const TextDisplay& last = run.waits[2].display;
  EXPECT_EQ(rowText(last, 9), "                          Veuillez attendre ....");
  EXPECT_EQ(rowColour(last, 9), 4);
  EXPECT_EQ(last.cursorRow(), 12);
  EXPECT_EQ(run.status, 0);
}

TEST(StartUpScreens, WithoutKeysTheWaitsTake91And36And91Ticks) {
  CapturedRun run;
  ASSERT_EQ(run.waits.size(), 3u);
  // The clock starts at 0 and the waits add up: 91, then 91 + 36 = 127, then 127 + 91 = 218 ticks.
  // The middle wait asks for 2 seconds, about 36.4 ticks at 18.2 a second, and takes 36.
  EXPECT_EQ(run.waits[1].at, 91 * kCyclesPerTick);
  EXPECT_EQ(run.waits[2].at, 127 * kCyclesPerTick);
  EXPECT_EQ(run.host.now(), 218 * kCyclesPerTick);
}

TEST(StartUpScreens, AKeyDuringAWaitCutsOnlyThatWait) {
  // The extra 500 cycles put the press inside a tick rather than on its boundary.
  const Cycles duringFirst = 10 * kCyclesPerTick + 500;
  CapturedRun first({{duringFirst, "x"}});
  EXPECT_EQ(first.waits[1].at, duringFirst) << "the instruction screen comes at once";
  // The second wait begins 500 cycles into tick 10 yet ends on the boundary of tick 46: waits end
  // on whole ticks, so the offset is not carried on.
  EXPECT_EQ(first.waits[2].at, (10 + 36) * kCyclesPerTick);

  // Tick 100 lies inside the second wait, which runs from 91 to 127 when no key is pressed.
  const Cycles duringSecond = 100 * kCyclesPerTick;
  CapturedRun second({{duringSecond, "x"}});
  EXPECT_EQ(second.waits[1].at, 91 * kCyclesPerTick);
  EXPECT_EQ(second.waits[2].at, duringSecond);
  EXPECT_EQ(second.host.now(), (100 + 91) * kCyclesPerTick);
}

TEST(StartUpScreens, ACursorLeftOnTheLastRowScrollsBeforeTheTitle) {
  TextDisplay::Cells cells = TextDisplay::blankCells();
  cells[24 * 80] = {'>', 0x07};
  // The cursor is on the last row, index 24, so the display scrolls once and printing begins on
  // index 23.
  CapturedRun run({}, TextDisplay(cells, 24, 2));
  const TextDisplay& title = run.waits[0].display;
  // Printing starts on row 24, so the screen scrolls up under the lines as they come.
  EXPECT_EQ(rowText(title, 4), "                             C A N T O R I V E L L E");
  // Rows sit two lower than in a run from a blank screen. The 21 lines each scroll the text up
  // from row 23, leaving the last one on row 22 instead of 20 and this one on 16 instead of 14.
  EXPECT_EQ(rowColour(title, 16), 14);
  EXPECT_EQ(rowText(title, 22), "                            Veuillez attendre ....");
  EXPECT_EQ(rowText(title, 24), ">") << "the last row is left as it was";
}

TEST(StartUpScreens, TheTitleScreenRendersInGreenWithTheVgaFont) {
  CapturedRun run;
  ScreenSnapshot snapshot;
  snapshot.text = run.waits[0].display.cells();
  const ConsoleFont font = ConsoleFont::builtIn();
  const ScreenImage image = renderScreen(snapshot, &font);
  // 80 columns of 9 dots make 720, and 25 rows of 16 lines make 400.
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 400);
  const std::string path = testing::freshFolder("title") + "/title.png";
  writeOutputFile(path, encodePng(image.width, image.height, image.pixels.data()));
  // Reading the file back through libpng checks the encoder against an independent decoder.
  const ScreenImage written = testing::readPng(path);
  EXPECT_EQ(written.pixels, image.pixels);

  // Collects the distinct colours in the 16 pixel lines of a text row. A row with text should give
  // black and its own colour, a blank row black alone.
  auto coloursInTextRow = [&](int row) {
    std::set<std::uint32_t> colours;
    for (int y = row * 16; y < row * 16 + 16; ++y)
      for (int x = 0; x < 720; ++x) colours.insert(image.pixels[y * 720 + x]);
    return colours;
  };
  EXPECT_EQ(coloursInTextRow(2), (std::set<std::uint32_t>{0x000000, 0x00AA00}));
  EXPECT_EQ(coloursInTextRow(14), (std::set<std::uint32_t>{0x000000, 0xFFFF55}));
  EXPECT_EQ(coloursInTextRow(20), (std::set<std::uint32_t>{0x000000, 0xAA0000}));
  EXPECT_EQ(coloursInTextRow(10), (std::set<std::uint32_t>{0x000000}));
  // The title's 'C' at column 30 is the font's glyph, dot for dot, in a 9-dot cell.
  const ConsoleFont::Glyph& glyph = font.glyph('C');
  for (int line = 0; line < 16; ++line) {
    for (int dot = 0; dot < 9; ++dot) {
      // The glyph's highest bit is its leftmost dot. A glyph line has only 8 bits, so the ninth
      // dot of a letter is expected dark.
      const bool lit = dot < 8 && (glyph[line] & (0x80 >> dot));
      EXPECT_EQ(image.pixels[(32 + line) * 720 + 29 * 9 + dot], lit ? 0x00AA00u : 0u);
    }
  }
}

TEST(TextRendering, BlinkingTextShowsInHalfTheCycleAndLineCharactersFillTheNinthDot) {
  TextDisplay display;
  // Adding 16 to a colour makes it blink; this is bright white, blinking.
  display.setTextColour(16 + 15);
  display.printLine("\xC4\xB3");  // a horizontal line, then a vertical one
  const ConsoleFont font = ConsoleFont::builtIn();
  std::vector<std::uint32_t> on(720 * 400), off(720 * 400);
  renderText(display.cells(), font, true, on.data());
  renderText(display.cells(), font, false, off.data());
  int litOn = 0, litOff = 0;
  for (std::size_t i = 0; i < on.size(); ++i) litOn += on[i] != 0, litOff += off[i] != 0;
  EXPECT_GT(litOn, 0);
  EXPECT_EQ(litOff, 0);
  bool ninthOfHorizontal = false, ninthOfVertical = false;
  // The ninth dots of the first two cells are at x = 8 and x = 9 + 8 = 17.
  for (int y = 0; y < 16; ++y) ninthOfHorizontal |= on[y * 720 + 8] != 0, ninthOfVertical |= on[y * 720 + 17] != 0;
  EXPECT_TRUE(ninthOfHorizontal) << "0xC4 repeats its eighth dot";
  EXPECT_FALSE(ninthOfVertical) << "0xB3 is outside 0xC0 to 0xDF";
  EXPECT_TRUE(blinkVisible(0));
  EXPECT_FALSE(blinkVisible(4));
}

}  // namespace
}  // namespace cantorivelle
