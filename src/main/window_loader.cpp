/*
 * Loads the window module on the first call that needs it and reaches its two entry points through
 * function pointers looked up by name. openWindowHost lets a WindowModuleError reach its caller,
 * while showMessageWithoutWindow turns it into false. The module handle and both pointers sit in
 * function-local statics, so a successful load or lookup is not repeated.
 */
#include "main/window_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace cantorivelle {
namespace {

std::string executableFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.parent_path().string();
}

void* loadModule() {
  std::string reasons;
  for (const std::string& path : windowModuleCandidates()) {
    // Only a missing file moves the search on; one that exists but fails to load throws below,
    // without trying later candidates.
    if (access(path.c_str(), F_OK) != 0) {
      reasons += (reasons.empty() ? "" : "; ") + path + ": not found";
      continue;
    }
    // Never unloaded: SDL's threads and handlers, and the sanitizers'
    // reports on its frames, outlive any point where it could be.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr) throw WindowModuleError(std::string("cannot load the window module: ") + dlerror());
    return module;
  }
  throw WindowModuleError("no window module (" + reasons + ")");
}

void* entryPoint(const char* symbol) {
  // An exception from loadModule leaves this static uninitialised, so the next call searches
  // again.
  static void* const module = loadModule();
  void* entry = dlsym(module, symbol);
  if (entry == nullptr) throw WindowModuleError(std::string("the window module has no entry point: ") + dlerror());
  return entry;
}

}  // namespace

std::vector<std::string> windowModuleCandidates() {
  std::vector<std::string> candidates;
  if (const std::string folder = executableFolder(); !folder.empty()) {
    candidates.push_back(folder + "/" + kWindowModuleName);
  }
#ifdef CANTORIVELLE_INSTALLED_WINDOW_MODULE
  candidates.push_back(CANTORIVELLE_INSTALLED_WINDOW_MODULE);
#endif
  return candidates;
}

std::unique_ptr<WindowHost> openWindowHost(const ConsoleFont& font, const WindowOptions& options) {
  static const auto open = reinterpret_cast<OpenWindowFunction>(entryPoint(kOpenWindowSymbol));
  // The module hands back a raw pointer, which the unique_ptr owns from here on.
  return std::unique_ptr<WindowHost>(open(font, options));
}

bool showMessageWithoutWindow(MessageKind kind, const std::string& text) {
  try {
    static const auto show = reinterpret_cast<ShowMessageFunction>(entryPoint(kShowMessageSymbol));
    return show(kind, text.c_str());
  } catch (const WindowModuleError&) {
    return false;
  }
}

}  // namespace cantorivelle
