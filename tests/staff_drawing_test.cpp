/*
 * Draws note boxes, stems, beams and staves on a simulated machine's graphics screen and checks
 * the result pixel by pixel. The note tests share a screen fixture that is already in graphics
 * mode, draw through the display services, then count pixels of one colour inside a rectangle. The
 * staff order test instead uses a stub host that watches the screen while it is being drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "machine/display_services.h"
#include "hosts/sim/sim_host.h"
#include "program/staff_drawing.h"
#include "support.h"

namespace cantorivelle {
namespace {

struct Screen {
  SimHost host;
  DisplayServices io{host};
  // The drawing calls need graphics mode, so a test starts with it already entered.
  Screen() { io.enterGraphicsMode(); }
  std::uint8_t at(int x, int y) const { return io.graphics().pixel(x, y); }
  // Both corners are inclusive: columns 600 to 610 are 11 pixels, so an 11 x 11 box counts 121.
  int count(std::uint8_t colour, int x1, int y1, int x2, int y2) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += at(x, y) == colour;
    return n;
  }
  int countAll(std::uint8_t colour) const { return count(colour, 0, 0, 639, 479); }
};

TEST(StaffDrawing, ABoxAtTheRightEdgeWithItsStemAndBeam) {
  Screen screen;
  const NoteCursor cursor{600, 100, 30, 40, 150};
  drawNote(screen.io, cursor, false);
  EXPECT_EQ(screen.count(15, 600, 100, 610, 110), 121);
  // Counting the whole screen as well proves that nothing was drawn outside the box.
  EXPECT_EQ(screen.countAll(15), 121);
  drawStem(screen.io, cursor);
  EXPECT_EQ(screen.count(15, 610, 30, 610, 99), 70) << "the stem at x = 610 up to the stem top";
  drawBeam(screen.io, cursor);
  EXPECT_EQ(screen.count(15, 595, 30, 610, 30), 16) << "the beam from 595 to 610";
  EXPECT_EQ(screen.at(594, 30), 0);
  EXPECT_EQ(screen.at(611, 30), 0);
  eraseBeam(screen.io, cursor);
  // Stops at 609 because column 610 at this height belongs to the stem as well as the beam.
  EXPECT_EQ(screen.count(0, 595, 30, 609, 30), 15);
}

TEST(StaffDrawing, HollowBoxIsAnOutlineAndErasingLeavesABlackSquareOverTheStaff) {
  Screen screen;
  drawStaves(screen.io);
  const NoteCursor cursor{30, 45, 30, 40, 150};  // centred on the line at y = 50
  drawNote(screen.io, cursor, true);
  // The outline of an 11 x 11 square is 4 x 11 - 4 = 40 pixels.
  EXPECT_EQ(screen.count(15, 30, 45, 40, 55), 40);
  EXPECT_EQ(screen.at(35, 50), 2) << "the staff line shows inside the outline";
  eraseNote(screen.io, cursor);
  EXPECT_EQ(screen.count(0, 30, 45, 40, 55), 121) << "an 11 x 11 black square, corners included";
  EXPECT_EQ(screen.at(29, 50), 2);
  EXPECT_EQ(screen.at(41, 50), 2);
  drawNote(screen.io, cursor, true);
  EXPECT_EQ(screen.at(35, 50), 0) << "the erased line stays gone";
}

TEST(StaffDrawing, TheStemOfATopBoxRunsFrom50UpTo30) {
  Screen screen;
  const NoteCursor cursor{15, 40, 30, 40, 150};
  drawStem(screen.io, cursor);
  // Without a box drawn, the whole stem is visible: it runs down the box's right edge to its
  // bottom, 40 + 10 = 50.
  EXPECT_EQ(screen.count(15, 25, 30, 25, 50), 21);
  EXPECT_EQ(screen.countAll(15), 21);
}

TEST(StaffDrawing, StavesAreDrawnSystemByLineInTheirLoopOrder) {
  // The staff lines in the order they are drawn: line by line over all six staves.
  struct Recorder : testing::StubHost {
    std::vector<int> order;
    const DisplayServices* io = nullptr;
    void displayChanged() override {
      for (int y = 0; y < 480; ++y) {
        // A row is recorded once, when its rightmost pixel is first seen lit, so the vector keeps
        // drawing order.
        if (io->graphics().pixel(639, y) != 0 && std::find(order.begin(), order.end(), y) == order.end()) order.push_back(y);
      }
    }
  } recorder;
  DisplayServices io(recorder);
  // Must be set before drawing, since displayChanged() reads the screen through this pointer.
  recorder.io = &io;
  io.enterGraphicsMode();
  drawStaves(io);
  const std::vector<int> expected = {50, 110, 190, 250, 330, 390, 60, 120, 200, 260, 340, 400, 70, 130, 210,
                                     270, 350, 410, 80, 140, 220, 280, 360, 420, 90, 150, 230, 290, 370, 430};
  EXPECT_EQ(recorder.order, expected);
  EXPECT_EQ(io.graphics().pixel(639, 50), 2);
  EXPECT_EQ(io.graphics().pixel(639, 110), 14);
}

}  // namespace
}  // namespace cantorivelle
