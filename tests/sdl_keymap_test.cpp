/*
 * Checks how SDL key presses become the entries a PC program reads from its keyboard buffer.
 * translateKeyDown either settles the entry at once, naming any text event to drop afterwards, or
 * leaves the key to the text event that follows, which textInputToCp437 converts. Alt+Enter is
 * recognised separately, by isFullScreenToggle.
 */
#include <gtest/gtest.h>

#include "machine/keyboard.h"
#include "hosts/sdl/sdl_keymap.h"

namespace cantorivelle {
namespace {

// Rows that leave sym at SDLK_UNKNOWN show that the scancode alone decides those keys.
SDL_Keysym key(SDL_Scancode scancode, SDL_Keycode sym = SDLK_UNKNOWN, Uint16 mod = KMOD_NONE) {
  SDL_Keysym keysym{};
  keysym.scancode = scancode;
  keysym.sym = sym;
  keysym.mod = mod;
  return keysym;
}

// Extended keys are two bytes, a NUL and the code: ext(80) is NUL and 'P'.
std::string ext(std::uint8_t code) { return KeyboardBuffer::extendedKey(code); }

TEST(SdlKeymap, EveryKindOfKeyReadsAsOnThePc) {
  // `suppressed` is the text SDL will also send for the key; without dropping it, a keypad digit
  // would be entered twice.
  struct Case {
    const char* what;
    SDL_Keysym key;
    std::string entry;
    std::string suppressed;
  };
  // Num Lock decides whether a keypad key is its digit or the extended key of the matching cursor
  // key: keypad 8 is "8" or ext(72), the same as up. Ctrl with a letter gives the letter's place
  // in the alphabet, z being 26 or 0x1A, and the letter comes from the layout's sym, not the
  // scancode. A modifier alone gives an empty entry.
  const Case cases[] = {
      {"keypad 8, Num Lock on", key(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), "8", "8"},
      {"keypad 2, Num Lock on", key(SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NUM), "2", "2"},
      {"keypad 0, Num Lock on", key(SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM), "0", "0"},
      {"keypad 8, Num Lock off", key(SDL_SCANCODE_KP_8, SDLK_KP_8), ext(72), ""},
      {"keypad 2, Num Lock off", key(SDL_SCANCODE_KP_2, SDLK_KP_2), ext(80), ""},
      {"keypad 7, Num Lock off", key(SDL_SCANCODE_KP_7, SDLK_KP_7), ext(71), ""},
      {"keypad 5, Num Lock off", key(SDL_SCANCODE_KP_5, SDLK_KP_5), ext(76), ""},
      {"keypad 0, Num Lock off", key(SDL_SCANCODE_KP_0, SDLK_KP_0), ext(82), ""},
      {"keypad period, Num Lock off", key(SDL_SCANCODE_KP_PERIOD), ext(83), ""},
      {"keypad plus", key(SDL_SCANCODE_KP_PLUS), "+", "+"},
      {"keypad enter", key(SDL_SCANCODE_KP_ENTER), "\r", ""},
      {"up", key(SDL_SCANCODE_UP), ext(72), ""},
      {"down", key(SDL_SCANCODE_DOWN), ext(80), ""},
      {"left", key(SDL_SCANCODE_LEFT), ext(75), ""},
      {"right", key(SDL_SCANCODE_RIGHT), ext(77), ""},
      {"home", key(SDL_SCANCODE_HOME), ext(71), ""},
      {"end", key(SDL_SCANCODE_END), ext(79), ""},
      {"page up", key(SDL_SCANCODE_PAGEUP), ext(73), ""},
      {"page down", key(SDL_SCANCODE_PAGEDOWN), ext(81), ""},
      {"insert", key(SDL_SCANCODE_INSERT), ext(82), ""},
      {"delete", key(SDL_SCANCODE_DELETE), ext(83), ""},
      {"F1", key(SDL_SCANCODE_F1), ext(59), ""},
      {"F10", key(SDL_SCANCODE_F10), ext(68), ""},
      {"enter", key(SDL_SCANCODE_RETURN, SDLK_RETURN), "\r", ""},
      {"escape", key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), "\x1B", ""},
      {"backspace", key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), "\b", ""},
      {"tab", key(SDL_SCANCODE_TAB, SDLK_TAB), "\t", ""},
      {"ctrl+a", key(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL), "\x01", ""},
      {"ctrl+c", key(SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL), "\x03", ""},
      {"ctrl+z", key(SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL), "\x1A", ""},
      {"ctrl+a on a French layout (the Q key)", key(SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL), "\x01", ""},
      {"shift alone", key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), "", ""},
      {"ctrl alone", key(SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL), "", ""},
      {"alt alone", key(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT), "", ""},
  };
  for (const Case& c : cases) {
    const KeyDownTranslation translation = translateKeyDown(c.key);
    // A lone modifier is of this kind too: its empty text says that nothing is entered and no text
    // is to be awaited.
    EXPECT_EQ(translation.kind, KeyDownTranslation::Kind::entry) << c.what;
    EXPECT_EQ(translation.text, c.entry) << c.what;
    EXPECT_EQ(translation.suppressedText, c.suppressed) << c.what;
  }
}

TEST(SdlKeymap, PrintableKeysTakeTheirTextFromTheLayout) {
  // Shift and Caps Lock stay with this kind, unlike Ctrl, since the layout has already applied
  // them in the text event.
  for (const SDL_Keysym& printable : {key(SDL_SCANCODE_Q, SDLK_q), key(SDL_SCANCODE_SPACE, SDLK_SPACE),
                                      key(SDL_SCANCODE_8, SDLK_8, KMOD_LSHIFT), key(SDL_SCANCODE_B, SDLK_b, KMOD_CAPS)}) {
    EXPECT_EQ(translateKeyDown(printable).kind, KeyDownTranslation::Kind::textFollows);
  }
  // Two bytes of UTF-8 become the single code page 437 byte 0x82; ASCII keeps its value.
  EXPECT_EQ(textInputToCp437("é"), "\x82");
  EXPECT_EQ(textInputToCp437("8"), "8");
}

// Enter without Alt must stay out of this, as it is the "\r" entry of the table above.
TEST(SdlKeymap, AltEnterIsTheWindowsOwn) {
  EXPECT_TRUE(isFullScreenToggle(key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)));
  EXPECT_FALSE(isFullScreenToggle(key(SDL_SCANCODE_RETURN, SDLK_RETURN)));
}

}  // namespace
}  // namespace cantorivelle
