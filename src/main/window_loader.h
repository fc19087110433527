#pragma once
// Finds and loads the window module, only when a window is to open.
#include <memory>
#include <string>
#include <vector>

#include "hosts/sdl/window_host.h"

namespace cantorivelle {

// Where the module is looked for, in order: beside the executable (its own
// build tree), then the installed library folder. Builds that must never
// load another build's module (the sanitizers') look beside themselves only.
std::vector<std::string> windowModuleCandidates();

// The window module cannot be loaded: the program is not installed whole.
class WindowModuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens the window. Throws WindowModuleError with the loader's reason when
// the module cannot be loaded, and the module's NoDisplayError when there is
// no display.
std::unique_ptr<WindowHost> openWindowHost(const ConsoleFont& font, const WindowOptions& options);

// Shows a message in a dialog of its own, before any window opened, until
// the user closes it. False when it cannot: no display, or no window module.
bool showMessageWithoutWindow(MessageKind kind, const std::string& text);

}  // namespace cantorivelle
