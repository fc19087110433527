// Loses an SDL surface on purpose, after a start of SDL's video as the window
// makes it: under LeakSanitizer with tests/lsan.supp, the libraries' own
// one-time allocations pass and this one must be reported.
#include <SDL.h>

int main(void) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 2;
  SDL_Surface* volatile lost = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGB888);
  lost = NULL;
  SDL_Quit();
  return lost == NULL ? 0 : 1;
}
