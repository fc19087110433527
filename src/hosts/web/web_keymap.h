#pragma once
// From the page's keyboard events to the PC keyboard buffer's entries, as
// the window translates its keys: `code` names the physical key, `key` what
// it types on the user's layout ("a", "é", "ArrowUp", "Shift").
#include <optional>
#include <string>
#include <string_view>

namespace cantorivelle {

struct WebKeyEvent {
  std::string_view code;
  std::string_view key;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool meta = false;
};

// The entry a key press reads as: an empty text for a press that reads as
// nothing (Shift, Ctrl or Alt alone), which still ends a wait; nothing for
// a key that is not the program's (a browser shortcut, a media key), which
// the page leaves to the browser.
std::optional<std::string> translateWebKeyDown(const WebKeyEvent& event);

// Whether the page keeps the key from the browser: the keys that would
// scroll the page, move the focus or type into it. Ctrl and Meta shortcuts,
// the function keys and the modifiers alone go on to the browser as well
// (reload, full screen, its tools), though the program reads them too.
bool pageKeepsKey(const WebKeyEvent& event);

// The code of the key that types `text` (a digit, a lower-case letter or a
// space) on a US layout: what the page's on-screen keys give as theirs. An
// empty code for any other text.
std::string webCodeOf(std::string_view text);

}  // namespace cantorivelle
