#pragma once
// What the engine keeps of its sound: the playback slots, the device that pulls them and the
// name of the looped effect (saved with the game).
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/sound_output.h"
#include "platform/host.h"

namespace glomix {

// The mixer as the device sees it.
class MixerSource : public AudioSource {
 public:
  explicit MixerSource(Mixer& mixer) : mixer_(mixer) {}
  void Pull(int16_t* stereo, size_t frames) override { mixer_.Mix(stereo, frames); }

 private:
  Mixer& mixer_;
};

struct SoundState {
  // `volumes` are the settings Vol1..Vol4.
  explicit SoundState(const std::array<int32_t, 4>& volumes) : Output(volumes) {}

  SoundOutput Output;
  std::string LoopingEffectName;  // the effect looping in slot 2; empty when none
  bool Started = false;           // InitSound ran
  MixerSource Source{Output.mixer()};
  std::unique_ptr<AudioDevice> Device;  // last: it stops pulling before the mixer goes
};

// The looped effect's name is kept in a 30-byte field.
inline constexpr size_t kLoopingEffectNameMax = 29;

}  // namespace glomix
