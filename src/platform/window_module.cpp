/*
 * Opens the separate window module and hands the whole windowed run to its entry point. Two places
 * are tried in order, the program's own folder and then `installedDir` taken relative to it. The
 * first place that both opens and exports the entry point wins. Each failed place adds one line of
 * reasons, and all of them are printed together only when no place works.
 */
#include "platform/window_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/startup_trace.h"

namespace glomix {

int RunWindowModule(const CommandLine& cl, const std::string& gameFolder, int argc, char** argv,
                    const std::string& program, const std::string& installedDir) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(program).parent_path();
  std::vector<fs::path> places = {folder / "glomix_window.so"};
  // lexically_normal folds the relative part into a plain path, so the tried path and any message
  // show it cleanly: folder "/opt/g/bin" with installedDir "../lib" gives
  // "/opt/g/lib/glomix_window.so".
  if (!installedDir.empty()) places.push_back((folder / installedDir / "glomix_window.so").lexically_normal());
  std::string reasons;
  for (const fs::path& place : places) {
    // Every place is one the program's own folder gives, never the library search path.
    void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      // dlerror returns the text of the last failure, or null when there is none; the path then
      // stands in as the reason.
      const char* why = dlerror();
      reasons += "\n  ";
      reasons += why ? why : place.string();
      continue;
    }
    auto entry = reinterpret_cast<WindowEntry>(dlsym(module, kWindowEntryName));
    if (!entry) {
      reasons += "\n  " + place.string() + ": no " + kWindowEntryName;
      continue;  // the module stays open: its static objects may have started
    }
    TraceStartupStep("window module loaded");
    // The module's own return value becomes the program's result, and the module is never closed
    // while the game runs inside it.
    return entry(&cl, gameFolder.c_str(), argc, argv);
  }
  std::fprintf(stderr, "glomix: cannot open the window's module; --headless plays without it:%s\n",
               reasons.c_str());
  return ExitCode::Failure;
}

}  // namespace glomix
