/*
 * Keeps the cells, the cursor and the current attribute. Printing scrolls only the output rows, so
 * the last row keeps its content until clearScreen, which fills every row.
 */
#include "machine/text_display.h"

#include <algorithm>

namespace cantorivelle {

TextDisplay::Cells TextDisplay::blankCells() {
  static constexpr Cells kBlank = [] {
    Cells cells;
    cells.fill(TextCell{});
    return cells;
  }();
  return kBlank;
}

TextDisplay::TextDisplay(const Cells& initial, int cursorRow, int cursorColumn)
    : cells_(initial),
      cursorRow_(std::clamp(cursorRow, 0, kRows - 1)),
      cursorColumn_(std::clamp(cursorColumn, 0, kColumns - 1)) {
  if (cursorRow_ == kRows - 1) {
    scrollOutputRows();
    cursorRow_ = kOutputRows - 1;
    cursorColumn_ = 0;
  }
}

void TextDisplay::setTextColour(int colour) {
  // Colour 20 (0x14) becomes attribute 0x84: the blink bit and foreground 4.
  const int foreground = colour & 0x0F;
  const int blink = (colour & 0x10) ? TextCell::kBlinkBit : 0;
  attribute_ = static_cast<std::uint8_t>(blink | foreground);
}

void TextDisplay::printLine(std::string_view text) {
  const int roomLeft = kColumns - cursorColumn_;
  // Text too long for the rest of a started row begins on the next: at column 70, 10 characters
  // fit and 11 move down.
  if (cursorColumn_ != 0 && static_cast<int>(text.size()) > roomLeft) newLine();
  for (const char byte : text) {
    // The wrap waits for a further byte, so exactly 80 characters from column 0 end with one
    // newLine, not two.
    if (cursorColumn_ == kColumns) newLine();
    cells_[cursorRow_ * kColumns + cursorColumn_] = {static_cast<std::uint8_t>(byte), attribute_};
    ++cursorColumn_;
  }
  newLine();
}

void TextDisplay::clearScreen() {
  cells_.fill(TextCell{' ', attribute_});
  cursorRow_ = 0;
  cursorColumn_ = 0;
}

void TextDisplay::newLine() {
  cursorColumn_ = 0;
  if (cursorRow_ >= kOutputRows - 1) {
    scrollOutputRows();
    cursorRow_ = kOutputRows - 1;
  } else {
    ++cursorRow_;
  }
}

void TextDisplay::scrollOutputRows() {
  std::copy(cells_.begin() + kColumns, cells_.begin() + kOutputRows * kColumns, cells_.begin());
  std::fill(cells_.begin() + (kOutputRows - 1) * kColumns, cells_.begin() + kOutputRows * kColumns,
            TextCell{' ', attribute_});
}

}  // namespace cantorivelle
