/*
 * Checks two separate decisions about a browser key event with tables of cases: which keyboard
 * text it becomes, and whether the page takes the key away from the browser. The two can differ,
 * since a key left to the browser may still be read by the program. Expected texts for keys
 * without a character are built with the same helper the keyboard buffer offers, so both sides
 * share one encoding.
 */
#include <gtest/gtest.h>

#include "hosts/web/web_keymap.h"
#include "machine/keyboard.h"

namespace cantorivelle {
namespace {

std::string ext(std::uint8_t code) { return KeyboardBuffer::extendedKey(code); }

// The entry has three outcomes: a text to be read, an empty text for a press that adds nothing to
// read, as with Shift alone, and nullopt for an event that is no press at all.
struct Case {
  const char* what;
  // Filled in order with the physical key's code, the key value the layout gives, then the Ctrl,
  // Shift, Alt and Meta flags; flags left out are false.
  WebKeyEvent event;
  std::optional<std::string> entry;
};

// The page reads its keys as the window does: the same entries for the same keys.
TEST(WebKeymap, EveryKindOfKeyReadsAsOnThePc) {
  // Mostly the layout's value decides, so KeyA with "q" reads as q, but the keypad decimal gives a
  // point even where the layout says comma. Ctrl with a letter gives its place in the alphabet,
  // whatever the case or position: C is 3, Z is 26 or 0x1A. AltGr arrives as Ctrl and Alt together
  // and must be told apart from Ctrl, or its characters would be lost as shortcuts.
  const Case cases[] = {
      {"keypad 8, Num Lock on", {"Numpad8", "8"}, "8"},
      {"keypad 2, Num Lock on", {"Numpad2", "2"}, "2"},
      {"keypad 8, Num Lock off", {"Numpad8", "ArrowUp"}, ext(72)},
      {"keypad 2, Num Lock off", {"Numpad2", "ArrowDown"}, ext(80)},
      {"keypad 5, Num Lock off", {"Numpad5", "Clear"}, ext(76)},
      {"keypad 0, Num Lock off", {"Numpad0", "Insert"}, ext(82)},
      {"keypad decimal, Num Lock on, French layout", {"NumpadDecimal", ","}, "."},
      {"keypad decimal, Num Lock off", {"NumpadDecimal", "Delete"}, ext(83)},
      {"keypad plus", {"NumpadAdd", "+"}, "+"},
      {"keypad enter", {"NumpadEnter", "Enter"}, "\r"},
      {"digit 8 of the main keyboard", {"Digit8", "8"}, "8"},
      {"digit 8 on a French layout types an underscore", {"Digit8", "_"}, "_"},
      {"space", {"Space", " "}, " "},
      {"s", {"KeyS", "s"}, "s"},
      {"S with Shift", {"KeyS", "S", false, true}, "S"},
      {"q on an AZERTY layout", {"KeyA", "q"}, "q"},
      {"é of a French layout in code page 437", {"Digit2", "\xC3\xA9"}, "\x82"},
      {"a character the code page lacks", {"KeyE", "\xE2\x82\xAC"}, "?"},
      {"up", {"ArrowUp", "ArrowUp"}, ext(72)},
      {"page down", {"PageDown", "PageDown"}, ext(81)},
      {"F1", {"F1", "F1"}, ext(59)},
      {"F10", {"F10", "F10"}, ext(68)},
      {"F12", {"F12", "F12"}, ext(134)},
      {"tab", {"Tab", "Tab"}, "\t"},
      {"Shift+Tab", {"Tab", "Tab", false, true}, ext(15)},
      {"escape", {"Escape", "Escape"}, "\x1B"},
      {"backspace", {"Backspace", "Backspace"}, "\b"},
      {"Ctrl+C on the user's layout", {"KeyC", "c", true}, "\x03"},
      {"Ctrl+Z with Shift", {"KeyW", "Z", true, true}, "\x1A"},
      {"Shift alone", {"ShiftLeft", "Shift", false, true}, ""},
      {"Ctrl alone", {"ControlRight", "Control", true}, ""},
      {"Alt alone", {"AltLeft", "Alt", false, false, true}, ""},
      {"AltGr alone", {"AltRight", "AltGraph", true, false, true}, ""},
      {"Num Lock", {"NumLock", "NumLock"}, ""},
      {"AltGr+e types the layout's character", {"KeyE", "\xE2\x82\xAC", true, false, true}, "?"},
      {"a dead key", {"BracketLeft", "Dead"}, std::nullopt},
      {"a media key", {"AudioVolumeUp", "AudioVolumeUp"}, std::nullopt},
      {"an unknown key", {"", "Unidentified"}, std::nullopt},
      {"F13", {"F13", "F13"}, std::nullopt},
      {"a browser shortcut: Ctrl+Shift+I is Ctrl+I, but Ctrl+1 is not a letter", {"Digit1", "1", true}, std::nullopt},
      {"Alt+Left, the browser's back", {"ArrowLeft", "ArrowLeft", false, false, true}, ext(75)},
      {"Meta+a", {"KeyA", "a", false, false, false, true}, std::nullopt},
      {"Alt+f, a menu shortcut", {"KeyF", "f", false, false, true}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Comparing optionals keeps an empty text distinct from nullopt, so a modifier that is wrongly
    // ignored fails here.
    EXPECT_EQ(translateWebKeyDown(c.event), c.entry) << c.what;
  }
}

// The page keeps the keys that would move it or type into it, and leaves the
// browser its shortcuts, while the program still reads them.
TEST(WebKeymap, ThePageKeepsOnlyKeysThatWouldMoveOrTypeIntoIt) {
  struct KeptCase {
    const char* what;
    WebKeyEvent event;
    // True when the page keeps the key for itself, false when the browser may act on it as well.
    bool kept;
  };
  // Several false rows still give the program a text in the table above: Alt+Left reads as key 75
  // and AltGr+e as "?". So this answer cannot be derived from whether translateWebKeyDown returns
  // something.
  const KeptCase cases[] = {
      {"space, which scrolls", {"Space", " "}, true},
      {"a letter", {"KeyS", "s"}, true},
      {"keypad 8", {"Numpad8", "8"}, true},
      {"down, which scrolls", {"ArrowDown", "ArrowDown"}, true},
      {"tab, which moves the focus", {"Tab", "Tab"}, true},
      {"AltGr+e", {"KeyE", "\xE2\x82\xAC", true, false, true}, false},
      {"Ctrl+R, the browser's reload", {"KeyR", "r", true}, false},
      {"F5", {"F5", "F5"}, false},
      {"F11, full screen", {"F11", "F11"}, false},
      {"Shift alone", {"ShiftLeft", "Shift", false, true}, false},
      {"Alt+Left, back", {"ArrowLeft", "ArrowLeft", false, false, true}, false},
      {"a media key", {"AudioVolumeUp", "AudioVolumeUp"}, false},
  };
  for (const KeptCase& c : cases) {
    EXPECT_EQ(pageKeepsKey(c.event), c.kept) << c.what;
  }
}

}  // namespace
}  // namespace cantorivelle
