#include "hosts/web/web_keymap.h"

#include "machine/cp437.h"
#include "machine/keyboard.h"
#include "machine/scan_codes.h"

namespace cantorivelle {
namespace {

struct NamedKey {
  std::string_view code;
  std::string_view entry;  // one character
  std::uint8_t scanCode;   // 0: reads as `entry`
};

constexpr NamedKey kNamedKeys[] = {
    {"NumpadAdd", "+", 0},     {"NumpadSubtract", "-", 0}, {"NumpadMultiply", "*", 0}, {"NumpadDivide", "/", 0},
    {"NumpadEnter", "\r", 0},  {"Enter", "\r", 0},         {"Escape", "\x1B", 0},      {"Backspace", "\b", 0},
    {"ArrowUp", "", kUp},      {"ArrowDown", "", kDown},   {"ArrowLeft", "", kLeft},   {"ArrowRight", "", kRight},
    {"Home", "", kHome},       {"End", "", kEnd},          {"PageUp", "", kPageUp},    {"PageDown", "", kPageDown},
    {"Insert", "", kInsert},   {"Delete", "", kDelete},    {"F11", "", kF11},          {"F12", "", kF12},
};

constexpr std::string_view kModifiersAndLocks[] = {
    "ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight", "MetaLeft", "MetaRight",
    "OSLeft", "OSRight", "CapsLock", "NumLock", "ScrollLock",
};

// The keypad's digit keys, and the digit each types with Num Lock on.
std::optional<char> keypadDigit(std::string_view code) {
  if (code == "NumpadDecimal") return '.';
  if (code.size() == 7 && code.substr(0, 6) == "Numpad" && code[6] >= '0' && code[6] <= '9') return code[6];
  return std::nullopt;
}

// Whether `text` is a single character in UTF-8.
bool isOneCharacter(std::string_view text) {
  if (text.empty()) return false;
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  return length == text.size();
}

}  // namespace

std::optional<std::string> translateWebKeyDown(const WebKeyEvent& event) {
  if (const auto digit = keypadDigit(event.code)) {
    // The browser tells Num Lock by what the key types: its digit (or the
    // layout's decimal sign) when on, a moving key's name when off.
    if (isOneCharacter(event.key)) return std::string(1, *digit);
    return KeyboardBuffer::extendedKey(*keypadScanCode(*digit));
  }
  for (const NamedKey& named : kNamedKeys) {
    if (event.code != named.code) continue;
    if (named.scanCode != 0) return KeyboardBuffer::extendedKey(named.scanCode);
    return std::string(named.entry);
  }
  if (event.code == "Tab") return event.shift ? KeyboardBuffer::extendedKey(kShiftTab) : "\t";
  if (event.code.size() >= 2 && event.code[0] == 'F' && event.code.substr(1).find_first_not_of("0123456789") ==
                                                              std::string_view::npos) {
    const int number = std::stoi(std::string(event.code.substr(1)));
    if (number >= 1 && number <= 10) return KeyboardBuffer::extendedKey(static_cast<std::uint8_t>(kF1 + number - 1));
    return std::nullopt;
  }
  for (const std::string_view modifier : kModifiersAndLocks) {
    if (event.code == modifier) return "";
  }
  if (event.key == "Shift" || event.key == "Control" || event.key == "Alt" || event.key == "AltGraph") return "";
  // Shortcuts of the browser and the desktop stay theirs.
  if (event.meta || (event.alt && !event.ctrl)) return std::nullopt;
  if (event.ctrl && !event.alt) {
    // Ctrl and a letter of the user's layout read as the control codes 1 to 26.
    if (event.key.size() == 1) {
      const char letter = static_cast<char>(event.key[0] | 0x20);
      if (letter >= 'a' && letter <= 'z') return std::string(1, static_cast<char>(letter - 'a' + 1));
    }
    return std::nullopt;
  }
  // A printable key, as typed on the user's layout (AltGr included).
  if (isOneCharacter(event.key)) return utf8ToCp437(event.key);
  return std::nullopt;  // a dead key, a media key, an unknown one
}

bool pageKeepsKey(const WebKeyEvent& event) {
  if (event.ctrl || event.meta || (event.alt && !isOneCharacter(event.key))) return false;
  if (event.code.size() >= 2 && event.code[0] == 'F' && event.code[1] >= '0' && event.code[1] <= '9') return false;
  const std::optional<std::string> entry = translateWebKeyDown(event);
  return entry && !entry->empty();
}

std::string webCodeOf(std::string_view text) {
  if (text.size() != 1) return "";
  const char c = text[0];
  if (c >= '0' && c <= '9') return std::string("Digit") + c;
  if (c >= 'a' && c <= 'z') return std::string("Key") + static_cast<char>(c - 'a' + 'A');
  if (c == ' ') return "Space";
  return "";
}

}  // namespace cantorivelle
