#pragma once
// Losing the X display (the server ends, the connection breaks) ends the run
// as SIGTERM does, with its outputs completed; Xlib's own handler would exit
// the process on the spot. Once Xlib has found the connection lost, its calls
// return empty results that SDL does not always check (a property event
// being handled as the server shuts down reads a null atom name), so the
// call into SDL that found it lost is left at once, by Xlib's exit handler,
// and the display is never touched again.
#include <type_traits>

struct SDL_Window;

namespace cantorivelle {

// Watches the window's display connection.
void watchForDisplayLoss(SDL_Window* window);
// Whether the display has gone away.
bool displayLost();

// Runs `call(context)`, leaving it if the display is found lost inside; true
// when it ran to its end with the display still there. Only C frames (SDL's
// and Xlib's) and frames holding nothing to destroy may lie between this and
// the call into SDL that can find the display lost.
bool runWithDisplay(void (*call)(void*), void* context);

// Runs `call`, which talks to the display, unless it is gone; true when it
// ran to its end with the display still there.
template <typename Call>
bool withDisplay(Call&& call) {
  if (displayLost()) return false;
  using Stored = std::remove_reference_t<Call>;
  return runWithDisplay([](void* context) { (*static_cast<Stored*>(context))(); }, &call);
}

}  // namespace cantorivelle
