#pragma once
// The playback slots as the engine uses them, over the mixer: which sound goes to which slot at
// which volume setting, the music stream with its four-segment ring refilled on the 55 ms tick,
// the fade-out, the master volume and mute.
//
//   slot 0 voice (Vol1), 1 one-shot effect (Vol2), 2 looped effect (Vol2), 3 music stream
//   (music volume), 4 unused (Vol3), 5 animation sound (Vol2 at its start, then the music
//   volume), 6 the sound of a movie file (Vol4), 7 unused (Vol4).
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/mixer.h"
#include "audio/pcm_sound.h"
#include "audio/wady.h"

namespace glomix {

namespace SoundSlot {
constexpr int Voice = 0, Effect = 1, LoopedEffect = 2, Music = 3, Spare = 4, AnimSound = 5, Movie = 6;
}

class SoundOutput {
 public:
  // `volumes` are the settings Vol1..Vol4 (hundredths of a decibel), read whenever they apply.
  explicit SoundOutput(const std::array<int32_t, 4>& volumes);

  Mixer& mixer() { return mixer_; }
  const Mixer& mixer() const { return mixer_; }

  // Set once a device pulls the mixer; every operation does nothing while it is clear.
  bool Available() const { return available_; }
  void SetAvailable(bool available) { available_ = available; }

  void PlayPcm(const DecodedSound& sound, int slot, int32_t volume, bool looping);
  void ReleaseSlot(int slot);
  bool IsVoicePlaying() const;  // slot 0 or slot 1 plays
  void StopVoice() { ReleaseSlot(SoundSlot::Voice); }
  void StopAnimSound() { ReleaseSlot(SoundSlot::AnimSound); }
  void StopMusicStream();
  void ReleaseAllSlots();

  void ApplyVolumes();
  void Mute();
  void Unmute();
  bool Muted() const { return muted_; }
  // The master volume (0 loudest); the settings dialog changes it until the program ends.
  void SetMasterVolume(int32_t volume);
  int32_t MasterVolume() const { return masterVolume_; }

  // Streams a music-coded entry into slot 3. `playOnce` is S057. False (and the music stopped)
  // when the entry cannot be streamed.
  bool StartMusicStream(std::vector<uint8_t> entry, bool fromAnimationFile, int32_t& playOnce);
  bool Streaming() const { return streaming_; }
  void FadeOutMusic(int32_t step);
  bool Fading() const { return fadingLevel_ != 0; }
  int32_t MusicVolume() const { return musicVolume_; }
  // The 55 ms tick: fade, refill the ring behind the play position, music volume to slots 3, 5.
  void Pump(int32_t& playOnce);
  // A whole music-coded entry of the animation file, played once in slot 5 at Vol2.
  void PlayAnimSound(std::span<const uint8_t> entry, int32_t playOnce);

 private:
  int32_t SlotVolume(int slot) const;

  const std::array<int32_t, 4>& volumes_;
  Mixer mixer_;
  bool available_ = false;
  bool muted_ = false;
  int32_t masterVolume_ = 0;
  uint32_t pumpCalls_ = 0;

  MusicStream stream_;
  bool streaming_ = false;
  std::vector<uint8_t> work_;  // the ring's decoded bytes; allocated once
  int nextSegment_ = 0;
  int32_t musicVolume_ = 0;
  int32_t fadingLevel_ = 0;  // 0: no fade runs
  int32_t fadeStep_ = 0;
};

}  // namespace glomix
