#include "hosts/sdl/window_icon.h"

namespace cantorivelle {

// The icon's pixels are drawn by the program's icon code, which the window
// does not have yet: until then the window manager shows its own.
void setWindowIcon(SDL_Window*) {}

}  // namespace cantorivelle
