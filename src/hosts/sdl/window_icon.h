#pragma once
// The application's icon on the window, for the window manager's title bar
// and task switcher.
struct SDL_Window;

namespace cantorivelle {

void setWindowIcon(SDL_Window* window);

}  // namespace cantorivelle
