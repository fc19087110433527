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

// Opens the window. Throws NoDisplayError with the loader's reason when the
// module cannot be loaded, and the module's own when there is no display.
std::unique_ptr<WindowHost> openWindowHost(const ConsoleFont& font);

}  // namespace cantorivelle
