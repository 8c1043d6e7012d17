#include "platform/sdl_audio.h"

#include <future>

#include "platform/sdl_library.h"

namespace glomix {
namespace {

bool InitAudioSubsystem() {
  if (!Sdl()) return false;
  if (Sdl()->SDL_WasInit(SDL_INIT_AUDIO) != 0) return true;
  // SDL would otherwise take SIGINT and SIGTERM for its own event queue, which nobody reads here,
  // and the program could no longer be stopped by a signal.
  Sdl()->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return Sdl()->SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

std::future<bool>& BackgroundStart() {
  static std::future<bool> start;
  return start;
}

bool StartAudioSubsystem() {
  WaitForSdlAudioStart();
  return InitAudioSubsystem();
}

class SdlAudioDevice : public AudioDevice {
 public:
  SdlAudioDevice(SDL_AudioDeviceID id, uint32_t rate) : id_(id), rate_(rate) {}
  ~SdlAudioDevice() override { Sdl()->SDL_CloseAudioDevice(id_); }  // waits for a running callback
  uint32_t Rate() const override { return rate_; }
  void Start() override { Sdl()->SDL_PauseAudioDevice(id_, 0); }

  static void Callback(void* userdata, Uint8* stream, int len) {
    auto* source = static_cast<AudioSource*>(userdata);
    source->Pull(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 4);
  }

 private:
  SDL_AudioDeviceID id_;
  uint32_t rate_;
};

}  // namespace

void StartSdlAudioInBackground() {
  static bool started = false;
  if (started) return;
  started = true;
  BackgroundStart() = std::async(std::launch::async, InitAudioSubsystem);
}

void WaitForSdlAudioStart() {
  if (BackgroundStart().valid()) BackgroundStart().get();
}

int CountSdlAudioOutputs() {
  if (!StartAudioSubsystem()) return 0;
  const int count = Sdl()->SDL_GetNumAudioDevices(0);
  return count < 0 ? 1 : count;
}

std::unique_ptr<AudioDevice> OpenSdlAudio(AudioSource& source, uint32_t wantedRate) {
  if (!StartAudioSubsystem()) return nullptr;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(wantedRate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;  // about 23 ms at 44.1 kHz
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = &source;
  SDL_AudioSpec have{};
  // The rate may change (our mixer resamples); the sample format and channels may not.
  const SDL_AudioDeviceID id =
      Sdl()->SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) return nullptr;
  return std::make_unique<SdlAudioDevice>(id, static_cast<uint32_t>(have.freq));
}

}  // namespace glomix
