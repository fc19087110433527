#pragma once
// Losing the X display (the server ends, the connection breaks) ends the run
// as SIGTERM does, with its outputs completed; Xlib's own handler would exit
// the process on the spot. Xlib cannot go on with a lost connection (some of
// its calls would wait for ever), so the call that finds it lost is left by
// an exception, caught where the window calls SDL, and the display is never
// touched again.
struct SDL_Window;

namespace cantorivelle {

struct DisplayLost {};

// Watches the window's display connection.
void watchForDisplayLoss(SDL_Window* window);
// Whether the display has gone away.
bool displayLost();

// Runs `call`, which talks to the display, unless it is gone; true when it ran to its end.
template <typename Call>
bool withDisplay(Call&& call) {
  if (displayLost()) return false;
  try {
    call();
    return true;
  } catch (const DisplayLost&) {
    return false;
  }
}

}  // namespace cantorivelle
