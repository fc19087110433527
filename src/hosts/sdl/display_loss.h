#pragma once
// Losing the X display (the server ends, the connection breaks) ends the run
// as SIGTERM does, with its outputs completed; Xlib's own handler would exit
// the process on the spot. Xlib cannot go on with a lost connection, so once
// a call has found it lost, the display is never touched again.
struct SDL_Window;

namespace cantorivelle {

// Watches the window's display connection.
void watchForDisplayLoss(SDL_Window* window);
// Whether the display has gone away.
bool displayLost();

// Runs `call`, which talks to the display, unless it is gone; true when the
// display was still there after it.
template <typename Call>
bool withDisplay(Call&& call) {
  if (displayLost()) return false;
  call();
  return !displayLost();
}

}  // namespace cantorivelle
