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

OpenWindowFunction loadEntryPoint() {
  std::string reasons;
  for (const std::string& path : windowModuleCandidates()) {
    if (access(path.c_str(), F_OK) != 0) {
      reasons += (reasons.empty() ? "" : "; ") + path + ": not found";
      continue;
    }
    // Never unloaded: SDL's threads and handlers, and the sanitizers'
    // reports on its frames, outlive any point where it could be.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr) throw WindowModuleError(std::string("cannot load the window module: ") + dlerror());
    void* entry = dlsym(module, kOpenWindowSymbol);
    if (entry == nullptr) throw WindowModuleError(std::string("the window module has no entry point: ") + dlerror());
    return reinterpret_cast<OpenWindowFunction>(entry);
  }
  throw WindowModuleError("no window module (" + reasons + ")");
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
  static const OpenWindowFunction open = loadEntryPoint();
  return std::unique_ptr<WindowHost>(open(font, options));
}

}  // namespace cantorivelle
