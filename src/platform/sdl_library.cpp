/*
 * Loads SDL2 with dlopen on the first use and fills a table of function pointers by name, one
 * dlsym for each function in GLOMIX_SDL_FUNCTIONS. If the library or any function is missing, a
 * line goes to stderr and the table stays null.
 */
#include "platform/sdl_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <memory>

namespace glomix {
namespace {

std::unique_ptr<SdlLibrary> OpenSdl() {
  // The name of SDL2's run-time library on every Linux system since its first release.
  void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    std::fprintf(stderr, "glomix: no sound or pads: %s\n", why ? why : "SDL2 cannot be loaded");
    return nullptr;
  }
  auto table = std::make_unique<SdlLibrary>();
// A missing function closes the library again and returns null, so callers never get a partly
// filled table.
#define GLOMIX_SDL_LOOKUP(function)                                                           \
  table->function = reinterpret_cast<decltype(&::function)>(dlsym(handle, #function));       \
  if (!table->function) {                                                                     \
    std::fprintf(stderr, "glomix: no sound or pads: SDL2 lacks %s\n", #function);             \
    dlclose(handle);                                                                          \
    return nullptr;                                                                           \
  }
  GLOMIX_SDL_FUNCTIONS(GLOMIX_SDL_LOOKUP)
#undef GLOMIX_SDL_LOOKUP
  return table;
}

}  // namespace

const SdlLibrary* Sdl() {
  // A function-local static is initialised once even when the audio thread and the main thread
  // call first at the same time.
  static const std::unique_ptr<SdlLibrary> library = OpenSdl();
  return library.get();
}

}  // namespace glomix
