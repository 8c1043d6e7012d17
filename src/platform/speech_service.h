#pragma once
// The desktop's speech service (speech-dispatcher), for self-voicing. The client library is loaded
// when first needed, so the program runs where it or the service is missing: Available() is then
// false and Say does nothing.
#include <string_view>

namespace glomix {

class SpeechService {
 public:
  SpeechService() = default;
  ~SpeechService();
  SpeechService(const SpeechService&) = delete;
  SpeechService& operator=(const SpeechService&) = delete;

  // Connects on the first call; false when the library or the service cannot be reached.
  bool Available();
  // Queues one UTF-8 utterance; `interrupt` first cancels what is still spoken or waiting.
  void Say(std::string_view utf8, bool interrupt);

 private:
  struct Library;
  Library* library_ = nullptr;
  bool tried_ = false;
};

}  // namespace glomix
