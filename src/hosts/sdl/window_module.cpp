// The window module's entry point, looked up by name when a window opens.
#include "hosts/sdl/sdl_host.h"

extern "C" __attribute__((visibility("default"))) cantorivelle::WindowHost* cantorivelle_open_window(
    const cantorivelle::ConsoleFont& font, const cantorivelle::WindowOptions& options) {
  return new cantorivelle::SdlHost(font, options);
}

// The executable calls it through this type: a different signature fails here.
[[maybe_unused]] static constexpr cantorivelle::OpenWindowFunction kEntryPoint = &cantorivelle_open_window;
