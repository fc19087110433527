#pragma once
// PC scan codes of the extended keys, which read as a zero byte and the
// code, and the keypad's two meanings. Shared by every host's key translation.
#include <cstdint>
#include <optional>

namespace cantorivelle {

enum ScanCode : std::uint8_t {
  kF1 = 59, kF10 = 68, kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kCentre = 76, kRight = 77,
  kEnd = 79, kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83, kShiftTab = 15, kF11 = 133, kF12 = 134,
};

// The keypad key that types `digit` ('0' to '9' or '.') with Num Lock on
// reads as this extended key with Num Lock off.
constexpr std::optional<std::uint8_t> keypadScanCode(char digit) {
  constexpr std::uint8_t kByDigit[] = {kInsert, kEnd, kDown, kPageDown, kLeft, kCentre, kRight, kHome, kUp, kPageUp};
  if (digit == '.') return kDelete;
  if (digit >= '0' && digit <= '9') return kByDigit[digit - '0'];
  return std::nullopt;
}

}  // namespace cantorivelle
