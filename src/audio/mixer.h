#pragma once
// The engine's own mixer: eight playback slots mixed into 16-bit stereo at the device's rate.
// Each slot holds one PCM sound in its own format (any rate, mono or stereo), played once or
// looped, with a volume in hundredths of a decibel and an optional playback frequency; the
// master volume and the mute switch act on the sum.
//
// A sound at the output rate plays frame for frame. Any other rate goes through a band-limited
// resampler (sinc_kernel.h) evaluated at each output frame's exact source position, which is
// kept as a whole frame and a remainder in 1/OutputRate() of a frame: the output depends on
// nothing but the sound and that position, so it is the same however the device splits its
// pulls, across a loop's wrap and after a change of frequency. Nothing was played before a sound
// started, so the resampler reads silence before its first frame (a looped sound's end only once
// it has wrapped), and past the end of a one-shot sound.
//
// Threads: `Mix` runs on the audio device's thread, everything else on the main thread. A short
// lock guards the slots' control fields; `Mix` copies them under it, mixes without it and writes
// the play positions back. A replaced sound is only freed on the main thread once no mix pass can
// still be reading it, so `Mix` never allocates or frees. Tests call `Mix` directly.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "audio/pcm_sound.h"
#include "audio/sinc_kernel.h"

namespace glomix {

inline constexpr int kMixerSlots = 8;
inline constexpr int32_t kVolumeSilent = -10000;  // hundredths of a decibel
inline constexpr uint32_t kDefaultOutputRate = 44100;

// Linear gain of an attenuation in hundredths of a decibel: 0 is 1.0, -600 about 0.5, -10000 and
// below silence; above 0 counts as 0.
float VolumeGain(int32_t hundredthsOfDb);

class Mixer {
 public:
  explicit Mixer(uint32_t outputRate = kDefaultOutputRate);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // The output rate; set it before the device starts pulling.
  uint32_t OutputRate() const { return outputRate_.load(std::memory_order_relaxed); }
  void SetOutputRate(uint32_t rate);

  // Puts `pcm` (16-bit little-endian, `format`'s channels) into `slot`, replacing what it held,
  // and plays it from the start. A format that is not 16-bit mono or stereo at a rate above 0,
  // or no whole frame, leaves the slot empty. False then.
  bool Play(int slot, std::span<const uint8_t> pcm, const WaveFormat& format, int32_t volume,
            bool looping);
  // Stops and empties `slot`.
  void Release(int slot);
  bool HasSound(int slot) const;
  // True while the slot's sound plays (a looped one until it is released).
  bool IsPlaying(int slot) const;
  // The play position in bytes of the slot's PCM; 0 for an empty slot.
  uint32_t PlayPosition(int slot) const;
  // How many frames behind (and ahead of) its play position the slot's sound is still read: the
  // resampler's reach, 0 for a sound at the output rate.
  uint32_t ReachFrames(int slot) const;
  // The length of the slot's PCM in bytes (whole frames); 0 for an empty slot.
  uint32_t SoundBytes(int slot) const;
  // Overwrites PCM bytes of the sound in `slot` from `byteOffset` on while it plays (the music
  // ring refills the segments behind the play position; the resampler still reads up to
  // kMaxSincHalfWidth frames behind it). Bytes past the sound are dropped.
  void WriteSlot(int slot, size_t byteOffset, std::span<const uint8_t> pcm);

  void SetVolume(int slot, int32_t volume);
  int32_t Volume(int slot) const;
  // Playback rate of the slot's sound in Hz; 0 plays it at its own rate.
  void SetFrequency(int slot, uint32_t hz);
  void SetMasterVolume(int32_t volume);
  int32_t MasterVolume() const;
  // While muted the output is exact silence; the slots go on playing.
  void SetMuted(bool muted);

  // Mixes `frames` frames of interleaved 16-bit stereo into `out`. Device thread; one call at a
  // time.
  void Mix(int16_t* out, size_t frames);

 private:
  struct Sound {
    std::vector<int16_t> samples;  // interleaved
    int channels = 1;
    uint32_t rate = 0;
    size_t frames = 0;
  };
  struct Slot {
    Sound* sound = nullptr;          // owned by owned_[slot]
    const SincKernel* kernel = nullptr;  // owned by ownedKernels_[slot]; null at the output rate
    uint64_t frame = 0;              // source frames since the start (a looped sound's count runs on)
    uint32_t remainder = 0;          // and the fraction of the next one, in 1/outputRate_
    uint32_t generation = 0;         // changes whenever the sound is replaced or released
    int32_t volume = 0;
    uint32_t frequency = 0;
    bool looping = false;
    bool playing = false;
  };
  // A replaced sound or kernel and the mix pass that may still read it.
  struct Retired {
    uint64_t pass;
    std::unique_ptr<Sound> sound;
    std::shared_ptr<const SincKernel> kernel;
  };
  // Where a slot's sound stands, as a mix pass moves it.
  struct Progress {
    uint64_t frame;
    uint32_t remainder;
    bool playing;
  };

  void MixSlot(const Slot& control, uint32_t outputRate, float* accumulator, size_t frames, Progress* progress);
  void ResampleSlot(const Slot& control, uint32_t outputRate, float gain, float* accumulator, size_t frames,
                    Progress* progress);
  // The kernel for playing at `rate` at the output rate; null when the two are equal. Main thread.
  std::shared_ptr<const SincKernel> KernelFor(uint32_t rate);
  void Retire(std::unique_ptr<Sound> sound, std::shared_ptr<const SincKernel> kernel, uint64_t pass);
  void FreeRetired();
  static bool ValidSlot(int slot) { return slot >= 0 && slot < kMixerSlots; }

  mutable std::mutex lock_;  // held only to copy or change control fields
  std::array<Slot, kMixerSlots> slots_{};
  std::array<std::unique_ptr<Sound>, kMixerSlots> owned_{};  // main thread only
  std::array<std::shared_ptr<const SincKernel>, kMixerSlots> ownedKernels_{};  // main thread only
  std::vector<std::shared_ptr<const SincKernel>> kernels_;  // recently used, main thread only
  int32_t masterVolume_ = 0;
  bool muted_ = false;
  std::atomic<uint32_t> outputRate_;         // changed under lock_
  std::vector<float> gather_;                // the source frames a resampled slot reads, one channel after the other
  uint64_t passesStarted_ = 0;               // under lock_
  std::atomic<uint64_t> passesDone_{0};
  std::vector<Retired> retired_;             // main thread only
};

}  // namespace glomix
