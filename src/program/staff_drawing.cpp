#include "program/staff_drawing.h"

#include "machine/palette.h"

namespace cantorivelle {
namespace {

constexpr float kBoxSize = 10;      // the box spans x .. x + 10, both included
constexpr float kStaffEnd = 680;    // beyond the screen's right edge: clipped

}  // namespace

void drawStaves(DisplayServices& io) {
  // One loop over the first staff's lines; each draws that line on all six staves.
  for (float y0 = 50; y0 <= 90; y0 += 10) {
    io.drawLine(0, y0, kStaffEnd, y0, kGreen);
    io.drawLine(0, y0 + 60, kStaffEnd, y0 + 60, kYellow);
    io.drawLine(0, y0 + 140, kStaffEnd, y0 + 140, kGreen);
    io.drawLine(0, y0 + 200, kStaffEnd, y0 + 200, kYellow);
    io.drawLine(0, y0 + 280, kStaffEnd, y0 + 280, kGreen);
    io.drawLine(0, y0 + 340, kStaffEnd, y0 + 340, kYellow);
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
  io.drawLine(cursor.x - 5, cursor.stemTop, cursor.x + kBoxSize, cursor.stemTop, kBrightWhite);
}

void eraseBeam(DisplayServices& io, const NoteCursor& cursor) {
  io.drawLine(cursor.x - 5, cursor.stemTop, cursor.x + kBoxSize, cursor.stemTop, kBlack);
}

}  // namespace cantorivelle
