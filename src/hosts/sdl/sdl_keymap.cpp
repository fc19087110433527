/*
 * Turns an SDL key press into what the keyboard buffer should receive. translateKeyDown tries the
 * keypad table first, then keys with fixed meanings, function keys, modifiers and Ctrl with a
 * letter. What none of these claims is left to SDL's text input, whose UTF-8 textInputToCp437
 * converts. No state is kept between calls, so the result depends on the key and its modifier bits
 * alone.
 */
#include "hosts/sdl/sdl_keymap.h"

#include "machine/cp437.h"
#include "machine/keyboard.h"
#include "machine/scan_codes.h"

namespace cantorivelle {
namespace {

// `suppressed` is the text SDL also types for the same press; it stays empty where no such text is
// named.
KeyDownTranslation entry(std::string text, std::string suppressed = {}) {
  return {KeyDownTranslation::Kind::entry, std::move(text), std::move(suppressed)};
}

KeyDownTranslation extended(std::uint8_t scanCode) { return entry(KeyboardBuffer::extendedKey(scanCode)); }

// The keypad's keys by the digit each types with Num Lock on; with it off,
// each reads as its extended key (keypadScanCode).
struct KeypadKey {
  SDL_Scancode key;
  char digit;
};

constexpr KeypadKey kKeypad[] = {
    {SDL_SCANCODE_KP_0, '0'}, {SDL_SCANCODE_KP_1, '1'}, {SDL_SCANCODE_KP_2, '2'}, {SDL_SCANCODE_KP_3, '3'},
    {SDL_SCANCODE_KP_4, '4'}, {SDL_SCANCODE_KP_5, '5'}, {SDL_SCANCODE_KP_6, '6'}, {SDL_SCANCODE_KP_7, '7'},
    {SDL_SCANCODE_KP_8, '8'}, {SDL_SCANCODE_KP_9, '9'}, {SDL_SCANCODE_KP_PERIOD, '.'},
};

bool isModifierOrLock(SDL_Scancode key) {
  switch (key) {
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_CAPSLOCK: case SDL_SCANCODE_NUMLOCKCLEAR: case SDL_SCANCODE_SCROLLLOCK:
    case SDL_SCANCODE_MODE:
      return true;
    default:
      return false;
  }
}

}  // namespace

KeyDownTranslation translateKeyDown(const SDL_Keysym& key) {
  const bool numLock = key.mod & KMOD_NUM;
  const bool ctrl = key.mod & KMOD_CTRL;
  const bool shift = key.mod & KMOD_SHIFT;

  // Shift plays no part here: Num Lock alone chooses between digit and extended key.
  for (const KeypadKey& pad : kKeypad) {
    if (key.scancode != pad.key) continue;
    // SDL types the digit too when Num Lock is on; this entry stands for it.
    if (numLock) return entry(std::string(1, pad.digit), std::string(1, pad.digit));
    // The result is dereferenced unchecked, so each character in kKeypad needs a scan code in
    // keypadScanCode.
    return extended(*keypadScanCode(pad.digit));
  }
  // These cases come before the Ctrl test and don't look at it, so Ctrl+Left reads the same as
  // Left.
  switch (key.scancode) {
    case SDL_SCANCODE_KP_PLUS: return entry("+", "+");
    case SDL_SCANCODE_KP_MINUS: return entry("-", "-");
    case SDL_SCANCODE_KP_MULTIPLY: return entry("*", "*");
    case SDL_SCANCODE_KP_DIVIDE: return entry("/", "/");
    case SDL_SCANCODE_KP_ENTER: case SDL_SCANCODE_RETURN: return entry("\r");
    case SDL_SCANCODE_ESCAPE: return entry("\x1B");
    case SDL_SCANCODE_BACKSPACE: return entry("\b");
    case SDL_SCANCODE_TAB: return shift ? extended(kShiftTab) : entry("\t");
    case SDL_SCANCODE_UP: return extended(kUp);
    case SDL_SCANCODE_DOWN: return extended(kDown);
    case SDL_SCANCODE_LEFT: return extended(kLeft);
    case SDL_SCANCODE_RIGHT: return extended(kRight);
    case SDL_SCANCODE_HOME: return extended(kHome);
    case SDL_SCANCODE_END: return extended(kEnd);
    case SDL_SCANCODE_PAGEUP: return extended(kPageUp);
    case SDL_SCANCODE_PAGEDOWN: return extended(kPageDown);
    case SDL_SCANCODE_INSERT: return extended(kInsert);
    case SDL_SCANCODE_DELETE: return extended(kDelete);
    case SDL_SCANCODE_F11: return extended(kF11);
    case SDL_SCANCODE_F12: return extended(kF12);
    default: break;
  }
  if (key.scancode >= SDL_SCANCODE_F1 && key.scancode <= SDL_SCANCODE_F10) {
    // SDL numbers F1 to F10 consecutively, so F5 gives kF1 + 4; F11 and F12 have codes of their
    // own above.
    return extended(static_cast<std::uint8_t>(kF1 + (key.scancode - SDL_SCANCODE_F1)));
  }
  // An entry with empty text, unlike textFollows, says that the press is fully dealt with and
  // types nothing.
  if (isModifierOrLock(key.scancode)) return entry("");
  // Ctrl and a letter of the user's layout read as the control codes 1 to 26.
  if (ctrl && key.sym >= SDLK_a && key.sym <= SDLK_z) {
    // Ctrl+C gives 99 - 97 + 1 = 3.
    return entry(std::string(1, static_cast<char>(key.sym - SDLK_a + 1)));
  }
  return {KeyDownTranslation::Kind::textFollows, {}, {}};
}

// Either Alt key counts. translateKeyDown ignores Alt and gives "\r" for the same press, so a
// caller has to ask here first to keep the toggle from typing Enter.
bool isFullScreenToggle(const SDL_Keysym& key) {
  return (key.mod & KMOD_ALT) && (key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER);
}

std::string textInputToCp437(const char* utf8) { return utf8ToCp437(utf8); }

}  // namespace cantorivelle
