#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "machine/display_services.h"
#include "machine/framebuffer.h"
#include "hosts/sim/sim_host.h"

namespace cantorivelle {
namespace {

int countColour(const Framebuffer& fb, std::uint8_t colour) {
  int count = 0;
  for (const std::uint8_t pixel : fb.pixels()) count += pixel == colour;
  return count;
}

TEST(Framebuffer, FilledBoxCoversBoundsIncluded) {
  Framebuffer fb;
  fb.fillBox(15, 40, 25, 50, 15);
  EXPECT_EQ(countColour(fb, 15), 11 * 11);
  EXPECT_EQ(fb.pixel(15, 40), 15);
  EXPECT_EQ(fb.pixel(25, 50), 15);
  EXPECT_EQ(fb.pixel(26, 50), 0);
  EXPECT_EQ(fb.pixel(14, 40), 0);
}

TEST(Framebuffer, BoxOutlineHasItsFourEdgesOnly) {
  Framebuffer fb;
  fb.drawBox(25, 50, 15, 40, 15);  // corners in either order
  EXPECT_EQ(countColour(fb, 15), 40);
  EXPECT_EQ(fb.pixel(15, 40), 15);
  EXPECT_EQ(fb.pixel(25, 45), 15);
  EXPECT_EQ(fb.pixel(20, 45), 0);
}

TEST(Framebuffer, LinesIncludeBothEndsAndClipToTheScreen) {
  Framebuffer fb;
  fb.drawLine(0, 50, 680, 50, 2);
  EXPECT_EQ(countColour(fb, 2), 640);
  EXPECT_EQ(fb.pixel(639, 50), 2);

  Framebuffer diagonal;
  diagonal.drawLine(10, 10, 20, 15, 4);
  EXPECT_EQ(diagonal.pixel(10, 10), 4);
  EXPECT_EQ(diagonal.pixel(20, 15), 4);
  EXPECT_EQ(countColour(diagonal, 4), 11);

  // A line that crosses the screen from outside has, in every one of the
  // 640 columns, the one pixel nearest the true line (605 rows over 60000
  // columns: rows 297 to 304 on screen); the box and the line wholly off the
  // screen add none.
  Framebuffer offScreen;
  offScreen.drawLine(-30000, -5, 30000, 600, 7);
  offScreen.fillBox(700, 10, 900, 20, 7);
  offScreen.drawLine(-10, -10, -10, 500, 7);
  EXPECT_EQ(countColour(offScreen, 7), Framebuffer::kWidth);
  for (int x = 0; x < Framebuffer::kWidth; ++x) {
    const double trueRow = -5 + 605.0 * (x + 30000) / 60000;
    int inColumn = 0;
    for (int y = 0; y < Framebuffer::kHeight; ++y) {
      if (offScreen.pixel(x, y) != 7) continue;
      ++inColumn;
      EXPECT_LE(std::abs(y - trueRow), 0.5) << "column " << x << ", row " << y;
    }
    EXPECT_EQ(inColumn, 1) << "column " << x;
  }

  Framebuffer vertical;
  vertical.drawLine(610, 50, 610, 30, 15);
  EXPECT_EQ(countColour(vertical, 15), 21);
}

TEST(Framebuffer, ClearingBlacksTheScreenAndResetsTheDrawingColour) {
  Framebuffer fb;
  fb.fillBox(0, 0, 639, 479, 9);
  fb.clear();
  EXPECT_EQ(countColour(fb, 0), 640 * 480);
  EXPECT_EQ(fb.drawingColour(), 15);

  // A clear wipes only the rows drawn on since the last one: whatever was
  // drawn, and wherever, nothing may be left.
  struct Drawing {
    const char* what;
    void (*draw)(Framebuffer&);
  };
  const Drawing drawings[] = {
      {"the top row", [](Framebuffer& f) { f.drawLine(0, 0, 639, 0, 3); }},
      {"the bottom row", [](Framebuffer& f) { f.fillBox(600, 479, 700, 479, 3); }},
      {"a steep line from above the screen", [](Framebuffer& f) { f.drawLine(5, -200, 9, 300, 3); }},
      {"a line upwards", [](Framebuffer& f) { f.drawLine(100, 470, 90, 2, 3); }},
      {"a box over the lower edge", [](Framebuffer& f) { f.drawBox(20, 400, 30, 900, 3); }},
      {"lines off the screen, then a dot", [](Framebuffer& f) {
         f.drawLine(-5, -9, -50, -3, 3);
         f.fillBox(10, 600, 20, 700, 3);
         f.fillBox(320, 240, 320, 240, 3);
       }},
  };
  for (const Drawing& drawing : drawings) {
    Framebuffer screen;
    drawing.draw(screen);
    screen.clear();
    EXPECT_EQ(countColour(screen, 0), 640 * 480) << drawing.what;
    drawing.draw(screen);  // and again after a clear
    screen.clear();
    EXPECT_EQ(countColour(screen, 0), 640 * 480) << drawing.what << ", a second time";
  }
}

TEST(Framebuffer, ACopyHasEveryPixelAndIsItsOwn) {
  Framebuffer original;
  original.drawLine(0, 0, 639, 479, 4);
  original.fillBox(600, 470, 639, 479, 9);
  original.clear();  // only what is drawn after the clear counts
  original.drawLine(3, 2, 3, 477, 12);
  original.fillBox(630, 479, 639, 479, 5);

  Framebuffer copy(original);
  Framebuffer assigned;
  assigned.fillBox(0, 0, 639, 479, 7);
  assigned = original;
  for (const Framebuffer* made : {&copy, &assigned}) {
    EXPECT_EQ(made->pixels(), original.pixels());
    EXPECT_EQ(made->drawingColour(), original.drawingColour());
  }
  copy.fillBox(0, 0, 9, 9, 1);
  EXPECT_EQ(original.pixel(0, 0), 0) << "drawing on the copy leaves the original as it was";
  copy.clear();
  EXPECT_EQ(countColour(copy, 0), 640 * 480) << "the copy clears every row it was given";
}

// A framebuffer may be given the pages of one that went: it is blank all
// the same, whatever the one before had drawn, and however it went.
TEST(Framebuffer, ANewFramebufferIsBlankAfterOnesThatWentDrawnOn) {
  const std::pair<const char*, void (*)()> goings[] = {
      {"destroyed", [] {
         Framebuffer drawn;
         drawn.fillBox(0, 0, 639, 479, 9);
       }},
      {"cleared, then drawn on below", [] {
         Framebuffer drawn;
         drawn.fillBox(0, 0, 639, 479, 9);
         drawn.clear();
         drawn.drawLine(0, 470, 639, 479, 2);
       }},
      {"assigned over", [] {
         Framebuffer drawn;
         drawn.fillBox(0, 100, 639, 200, 5);
         drawn = Framebuffer();
         drawn.fillBox(0, 0, 9, 9, 3);
       }},
  };
  for (const auto& [how, go] : goings) {
    const Framebuffer takesAnySpare;  // so that the one that goes leaves its pages to `next`
    go();
    Framebuffer next;
    EXPECT_EQ(countColour(next, 0), 640 * 480) << how;
    EXPECT_EQ(next.drawingColour(), 15) << how;
  }
}

TEST(DisplayServicesDrawing, TheFinalScreenKeepsItsPictureWhenTheProgramDrawsAgain) {
  SimHost host;
  DisplayServices io(host);
  io.keepFinalScreen(true);
  io.enterGraphicsMode();
  io.fillBox(10, 10, 20, 20, 6);
  io.finishProgram();
  io.enterGraphicsMode();
  EXPECT_EQ(countColour(io.graphics(), 0), 640 * 480) << "the program starts again on a blank screen";
  io.fillBox(100, 100, 110, 110, 3);
  ASSERT_TRUE(io.finalScreen().has_value());
  const Framebuffer& kept = io.finalScreen()->graphics;
  EXPECT_EQ(countColour(kept, 6), 11 * 11);
  EXPECT_EQ(countColour(kept, 3), 0);
}

TEST(DisplayServicesDrawing, CoordinatesRoundHalfToEven) {
  SimHost host;
  DisplayServices io(host);
  io.enterGraphicsMode();
  struct Case {
    float at;
    int pixel;
  };
  for (const Case& c : {Case{0.5f, 0}, Case{1.5f, 2}, Case{2.5f, 2}, Case{3.5f, 4}, Case{2.4999f, 2},
                        Case{2.5001f, 3}, Case{-0.5f, 0}, Case{-1.5f, -2}}) {
    io.clearScreen();
    io.fillBox(c.at, 100, c.at, 100);
    const int expected = c.pixel;
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(io.graphics().pixel(x, 100), x == expected ? 15 : 0) << "x = " << c.at << " at pixel " << x;
    }
  }
}

// A run nobody sees and that keeps no picture draws no pixels, but its
// drawing calls are checked as ever.
TEST(DisplayServicesDrawing, UnseenDrawingLeavesNoPixelsAndIsStillChecked) {
  SimHost host;
  DisplayServices io(host);
  io.drawPixels(false);
  io.enterGraphicsMode();
  io.drawLine(0, 0, 639, 479, 4);
  io.drawBox(10, 10, 50, 50, 2);
  io.fillBox(100, 100, 200, 200);
  EXPECT_EQ(countColour(io.graphics(), 0), 640 * 480);
  EXPECT_THROW(io.fillBox(1, 1, 2, 2, 16), IllegalFunctionCall);
  EXPECT_THROW(io.drawLine(1, 1, 2, 2, -2), IllegalFunctionCall);
}

TEST(DisplayServicesDrawing, OmittedColourIsTheDrawingColour) {
  SimHost host;
  DisplayServices io(host);
  io.enterGraphicsMode();
  io.drawLine(5, 5, 5, 9);
  io.drawLine(6, 5, 6, 9, 2);
  EXPECT_EQ(io.graphics().pixel(5, 7), 15);
  EXPECT_EQ(io.graphics().pixel(6, 7), 2);
}

}  // namespace
}  // namespace cantorivelle
