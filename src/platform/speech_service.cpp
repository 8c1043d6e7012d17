#include "platform/speech_service.h"

#include <dlfcn.h>

#include <string>

#if __has_include(<speech-dispatcher/libspeechd.h>)
#include <speech-dispatcher/libspeechd.h>
#define GLOMIX_HAS_SPEECHD 1
#endif

namespace glomix {

#ifdef GLOMIX_HAS_SPEECHD
// The few calls we make, looked up in the shared library at run time.
struct SpeechService::Library {
  void* handle = nullptr;
  SPDConnection* connection = nullptr;
  decltype(&spd_close) close = nullptr;
  decltype(&spd_say) say = nullptr;
  decltype(&spd_cancel) cancel = nullptr;
};

bool SpeechService::Available() {
  if (tried_) return library_ != nullptr;
  tried_ = true;
  void* handle = dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  auto open = reinterpret_cast<decltype(&spd_open)>(dlsym(handle, "spd_open"));
  auto lib = new Library{handle, nullptr, reinterpret_cast<decltype(&spd_close)>(dlsym(handle, "spd_close")),
                         reinterpret_cast<decltype(&spd_say)>(dlsym(handle, "spd_say")),
                         reinterpret_cast<decltype(&spd_cancel)>(dlsym(handle, "spd_cancel"))};
  // Single mode: no thread of the library's own, nothing runs while nothing is said.
  if (open && lib->close && lib->say && lib->cancel) lib->connection = open("glomix", "main", nullptr, SPD_MODE_SINGLE);
  if (!lib->connection) {
    dlclose(handle);
    delete lib;
    return false;
  }
  library_ = lib;
  return true;
}

void SpeechService::Say(std::string_view utf8, bool interrupt) {
  if (!Available()) return;
  if (interrupt) library_->cancel(library_->connection);
  // Messages wait for each other; only the player's moving on (interrupt) cuts one off.
  library_->say(library_->connection, SPD_MESSAGE, std::string(utf8).c_str());
}

SpeechService::~SpeechService() {
  if (!library_) return;
  library_->close(library_->connection);
  dlclose(library_->handle);
  delete library_;
}
#else
struct SpeechService::Library {};
bool SpeechService::Available() { return false; }
void SpeechService::Say(std::string_view, bool) {}
SpeechService::~SpeechService() = default;
#endif

}  // namespace glomix
