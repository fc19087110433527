#pragma once
// From SDL's key events to the PC keyboard buffer's entries. Printable
// characters come from SDL's text input, so that they follow the user's
// keyboard layout; everything else is decided here from the key itself.
#include <SDL_keyboard.h>

#include <string>

namespace cantorivelle {

struct KeyDownTranslation {
  enum class Kind {
    entry,        // `text` goes into the buffer (may be empty: a press that reads as nothing)
    textFollows,  // a printable key: its entry comes with the text input event
  };
  Kind kind = Kind::entry;
  std::string text;
  // The text input event SDL also sends for this key, to be ignored.
  std::string suppressedText;
};

KeyDownTranslation translateKeyDown(const SDL_Keysym& key);

// Whether a key press is the window's own (Alt+Enter: full screen) and not the program's.
bool isFullScreenToggle(const SDL_Keysym& key);

// The entries for typed text (UTF-8), one for each code page 437 byte.
std::string textInputToCp437(const char* utf8);

}  // namespace cantorivelle
