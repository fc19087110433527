// The window module's entry points, looked up by name when a window opens
// or a message is to be shown without one.
#include "hosts/sdl/sdl_host.h"

extern "C" __attribute__((visibility("default"))) cantorivelle::WindowHost* cantorivelle_open_window(
    const cantorivelle::ConsoleFont& font, const cantorivelle::WindowOptions& options) {
  return new cantorivelle::SdlHost(font, options);
}

extern "C" __attribute__((visibility("default"))) bool cantorivelle_show_message(cantorivelle::MessageKind kind,
                                                                                 const char* text) {
  return cantorivelle::showMessageAlone(kind, text);
}

// The executable calls them through these types: a different signature fails here.
[[maybe_unused]] static constexpr cantorivelle::OpenWindowFunction kEntryPoint = &cantorivelle_open_window;
[[maybe_unused]] static constexpr cantorivelle::ShowMessageFunction kMessageEntryPoint = &cantorivelle_show_message;
