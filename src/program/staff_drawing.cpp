/*
 * Turns the score geometry and a NoteCursor into line and box calls on the display. No drawing is
 * remembered here, so erasing a box or beam repeats its coordinates in black and needs the cursor
 * values it was drawn with.
 */
#include "program/staff_drawing.h"

#include "machine/palette.h"
#include "program/score_rules.h"

namespace cantorivelle {

void drawStaves(DisplayServices& io) {
  // One loop over the first staff's lines; each draws that line on all six
  // staves, system by system, the upper staff before the lower.
  constexpr float kLastLineY = kFirstStaffLineY + (kLinesPerStaff - 1) * kStaffLinesGap;
  // Whole-number floats are exact, so y0 reaches 90 and the <= test keeps the fifth line.
  for (float y0 = kFirstStaffLineY; y0 <= kLastLineY; y0 += kStaffLinesGap) {
    for (int system = 0; system < kSystems; ++system) {
      // For y0 = 50 the upper lines fall at 50, 190 and 330, the lower ones at 110, 250 and 390.
      const float upper = y0 + static_cast<float>(system) * kSystemHeight;
      io.drawLine(0, upper, kStaffEndX, upper, kGreen);
      io.drawLine(0, upper + kLowerStaffBelowUpper, kStaffEndX, upper + kLowerStaffBelowUpper, kYellow);
    }
  }
}

void drawNote(DisplayServices& io, const NoteCursor& cursor, bool hollow) {
  if (hollow) {
    io.drawBox(cursor.x, cursor.y, cursor.x + kBoxSize, cursor.y + kBoxSize, kBrightWhite);
  } else {
    io.fillBox(cursor.x, cursor.y, cursor.x + kBoxSize, cursor.y + kBoxSize, kBrightWhite);
  }
}

void eraseNote(DisplayServices& io, const NoteCursor& cursor) {
  io.fillBox(cursor.x, cursor.y, cursor.x + kBoxSize, cursor.y + kBoxSize, kBlack);
}

void drawStem(DisplayServices& io, const NoteCursor& cursor) {
  io.drawLine(cursor.x + kBoxSize, cursor.y + kBoxSize, cursor.x + kBoxSize, cursor.stemTop);
}

void drawBeam(DisplayServices& io, const NoteCursor& cursor) {
  // For x = 30 the beam runs from 25, the right edge of a box at 15, to 40.
  io.drawLine(cursor.x - kBeamLeftOfBox, cursor.stemTop, cursor.x + kBoxSize, cursor.stemTop, kBrightWhite);
}

void eraseBeam(DisplayServices& io, const NoteCursor& cursor) {
  io.drawLine(cursor.x - kBeamLeftOfBox, cursor.stemTop, cursor.x + kBoxSize, cursor.stemTop, kBlack);
}

}  // namespace cantorivelle
