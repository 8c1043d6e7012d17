/*
 * Loads FFmpeg's libraries at run time and fills a table of function pointers. Library file names
 * are built from the major versions in the headers the program was compiled with.
 * OpenMovieLibraries loads them in dependency order and looks up every function listed in
 * GLOMIX_MOVIE_FUNCTIONS. SharedMovieLibraries does this once and returns the same table, or the
 * same failure, on every call.
 */
#include "gfx/movie_libraries.h"

#include <dlfcn.h>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

namespace glomix {

MovieLibraryNames BuiltMovieLibraryNames() {
  // For example, "avcodec" with major version 60 gives "libavcodec.so.60".
  auto name = [](const char* library, int major) { return "lib" + std::string(library) + ".so." + std::to_string(major); };
  return {name("avutil", LIBAVUTIL_VERSION_MAJOR), name("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
          name("swscale", LIBSWSCALE_VERSION_MAJOR), name("avcodec", LIBAVCODEC_VERSION_MAJOR),
          name("avformat", LIBAVFORMAT_VERSION_MAJOR)};
}

std::unique_ptr<MovieLibraries> OpenMovieLibraries(const MovieLibraryNames& names, std::string* error) {
  struct Handles {
    void *avutil = nullptr, *swresample = nullptr, *swscale = nullptr, *avcodec = nullptr, *avformat = nullptr;
    bool kept = false;
    // Any early return, whether from a failed open or a missing function, unloads the libraries
    // already opened, in reverse order. Only a complete table sets `kept`.
    ~Handles() {  // a half-opened set is given back
      if (kept) return;
      for (void* h : {avformat, avcodec, swscale, swresample, avutil}) {
        if (h) dlclose(h);
      }
    }
  } handles;
  auto open = [&](const std::string& name, void** handle) {
    *handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (*handle) return true;
    const char* why = dlerror();
    *error = why ? why : name + ": cannot be loaded";
    return false;
  };
  // Short-circuiting stops at the first library that fails, leaving dlerror's message in `error`.
  if (!open(names.avutil, &handles.avutil) || !open(names.swresample, &handles.swresample) ||
      !open(names.swscale, &handles.swscale) || !open(names.avcodec, &handles.avcodec) ||
      !open(names.avformat, &handles.avformat)) {
    return nullptr;
  }
  auto table = std::make_unique<MovieLibraries>();
// Each pointer gets the exact type of the header's declaration. A missing symbol ends the lookup
// and names the library and function.
#define GLOMIX_MOVIE_LOOKUP(library, function)                                                     \
  table->function = reinterpret_cast<decltype(&::function)>(dlsym(handles.library, #function)); \
  if (!table->function) {                                                                          \
    *error = names.library + " lacks " #function;                                                  \
    return nullptr;                                                                                \
  }
  GLOMIX_MOVIE_FUNCTIONS(GLOMIX_MOVIE_LOOKUP)
#undef GLOMIX_MOVIE_LOOKUP
  handles.kept = true;
  return table;
}

const MovieLibraries* SharedMovieLibraries(std::string* error) {
  static std::string failure;
  // A function-local static is initialised once, even with concurrent callers, so a failed load is
  // never retried. Its message stays in `failure`.
  static const std::unique_ptr<MovieLibraries> libraries = OpenMovieLibraries(BuiltMovieLibraryNames(), &failure);
  if (!libraries) *error = failure;
  return libraries.get();
}

}  // namespace glomix
