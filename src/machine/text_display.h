#pragma once
// The colour text display: 80 x 25 cells of a code page 437 byte and an
// attribute, with the cursor. Output uses rows 1 to 24; row 25 is never
// written or scrolled. Rows and columns are 0-based in the code.
#include <array>
#include <cstdint>
#include <string_view>

namespace cantorivelle {

struct TextCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = kLightGreyOnBlack;
  static constexpr std::uint8_t kLightGreyOnBlack = 0x07;
  static constexpr std::uint8_t kBlinkBit = 0x80;  // of the attribute
  bool operator==(const TextCell&) const = default;
};

class TextDisplay {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kOutputRows = 24;  // the last row is left alone
  static constexpr int kDefaultColour = 7;

  using Cells = std::array<TextCell, kColumns * kRows>;

  // A display as the system left it. A cursor on the last row makes the rows
  // above it scroll up by one and the cursor start on the row above.
  explicit TextDisplay(const Cells& initial = blankCells(), int cursorRow = 0, int cursorColumn = 0);

  static Cells blankCells();
  static bool isValidColour(int colour) { return colour >= 0 && colour <= 31; }

  // Colour 0 to 31: 16 to 31 are colours 0 to 15 blinking; the background stays black.
  void setTextColour(int colour);
  // Writes code page 437 text at the cursor, then ends the line.
  void printLine(std::string_view cp437Text);
  // Blanks every row in the current colour; cursor to row 1, column 1.
  void clearScreen();

  const TextCell& cell(int row, int column) const { return cells_[row * kColumns + column]; }
  const Cells& cells() const { return cells_; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  std::uint8_t attribute() const { return attribute_; }

 private:
  void newLine();
  void scrollOutputRows();

  Cells cells_;
  int cursorRow_;
  int cursorColumn_;
  std::uint8_t attribute_ = TextCell::kLightGreyOnBlack;
};

}  // namespace cantorivelle
