#include "audio/mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace glomix {
namespace {

constexpr size_t kChunkFrames = 256;  // output frames mixed per accumulator pass
constexpr uint64_t kOne = uint64_t(1) << 32;

// Samples of a playing sound may be rewritten by the main thread (the music ring) while the
// device thread reads them; relaxed atomic access keeps that well-defined at no cost.
inline int16_t LoadShared(const int16_t& sample) {
  return std::atomic_ref<int16_t>(const_cast<int16_t&>(sample)).load(std::memory_order_relaxed);
}
inline void StoreShared(int16_t& sample, int16_t value) {
  std::atomic_ref<int16_t>(sample).store(value, std::memory_order_relaxed);
}

// Four-point cubic (Catmull-Rom) interpolation between x0 and x1 at t in [0, 1); exact at t = 0.
inline float Cubic(float xm1, float x0, float x1, float x2, float t) {
  const float c1 = 0.5f * (x1 - xm1);
  const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
  const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
  return ((c3 * t + c2) * t + c1) * t + x0;
}

inline int16_t ToSample(float v) {
  v = std::clamp(v, -32768.0f, 32767.0f);  // clip, never wrap
  return static_cast<int16_t>(v >= 0 ? int(v + 0.5f) : int(v - 0.5f));
}

}  // namespace

float VolumeGain(int32_t hundredthsOfDb) {
  if (hundredthsOfDb <= kVolumeSilent) return 0.0f;
  if (hundredthsOfDb >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0));
}

Mixer::Mixer(uint32_t outputRate) : outputRate_(outputRate ? outputRate : kDefaultOutputRate) {}

Mixer::~Mixer() = default;

void Mixer::SetOutputRate(uint32_t rate) {
  if (rate) outputRate_.store(rate, std::memory_order_relaxed);
}

bool Mixer::Play(int slot, std::span<const uint8_t> pcm, const WaveFormat& format,
                 int32_t volume, bool looping) {
  if (!ValidSlot(slot)) return false;
  std::unique_ptr<Sound> sound;
  const bool usable = format.BitsPerSample == 16 && (format.Channels == 1 || format.Channels == 2) &&
                      format.SamplesPerSec > 0 && pcm.size() >= size_t(format.Channels) * 2;
  if (usable) {
    sound = std::make_unique<Sound>();
    sound->channels = format.Channels;
    sound->rate = format.SamplesPerSec;
    sound->frames = pcm.size() / (size_t(format.Channels) * 2);
    sound->samples.resize(sound->frames * format.Channels);
    for (size_t i = 0; i < sound->samples.size(); ++i) sound->samples[i] = LoadSample(&pcm[i * 2]);
  }
  std::unique_ptr<Sound> old;
  uint64_t pass;
  {
    std::lock_guard guard(lock_);
    Slot& s = slots_[slot];
    old = std::move(owned_[slot]);
    owned_[slot] = std::move(sound);
    s.sound = owned_[slot].get();
    s.position = 0;
    s.generation += 1;
    s.volume = volume;
    s.frequency = 0;
    s.looping = looping;
    s.playing = s.sound != nullptr;
    pass = passesStarted_;
  }
  Retire(std::move(old), pass);
  return usable;
}

void Mixer::Release(int slot) {
  if (!ValidSlot(slot)) return;
  std::unique_ptr<Sound> old;
  uint64_t pass;
  {
    std::lock_guard guard(lock_);
    Slot& s = slots_[slot];
    old = std::move(owned_[slot]);
    s = Slot{nullptr, 0, s.generation + 1, 0, 0, false, false};
    pass = passesStarted_;
  }
  Retire(std::move(old), pass);
}

void Mixer::Retire(std::unique_ptr<Sound> sound, uint64_t pass) {
  if (sound) retired_.push_back({pass, std::move(sound)});
  FreeRetired();
}

void Mixer::FreeRetired() {
  const uint64_t done = passesDone_.load(std::memory_order_acquire);
  std::erase_if(retired_, [done](const Retired& r) { return r.pass <= done; });
}

bool Mixer::HasSound(int slot) const {
  if (!ValidSlot(slot)) return false;
  std::lock_guard guard(lock_);
  return slots_[slot].sound != nullptr;
}

bool Mixer::IsPlaying(int slot) const {
  if (!ValidSlot(slot)) return false;
  std::lock_guard guard(lock_);
  return slots_[slot].sound != nullptr && slots_[slot].playing;
}

uint32_t Mixer::PlayPosition(int slot) const {
  if (!ValidSlot(slot)) return 0;
  std::lock_guard guard(lock_);
  const Slot& s = slots_[slot];
  if (!s.sound) return 0;
  const uint64_t frame = std::min<uint64_t>(s.position >> 32, s.sound->frames);
  return static_cast<uint32_t>(frame * s.sound->channels * 2);
}

uint32_t Mixer::SoundBytes(int slot) const {
  if (!ValidSlot(slot)) return 0;
  std::lock_guard guard(lock_);
  const Sound* sound = slots_[slot].sound;
  return sound ? static_cast<uint32_t>(sound->frames * sound->channels * 2) : 0;
}

void Mixer::WriteSlot(int slot, size_t byteOffset, std::span<const uint8_t> pcm) {
  if (!ValidSlot(slot)) return;
  // The sound cannot be replaced meanwhile: only the main thread does that, and this is it.
  Sound* sound = owned_[slot].get();
  if (!sound) return;
  const size_t first = byteOffset / 2;
  if (first >= sound->samples.size()) return;
  const size_t count = std::min(pcm.size() / 2, sound->samples.size() - first);
  for (size_t i = 0; i < count; ++i) StoreShared(sound->samples[first + i], LoadSample(&pcm[i * 2]));
}

void Mixer::SetVolume(int slot, int32_t volume) {
  if (!ValidSlot(slot)) return;
  std::lock_guard guard(lock_);
  slots_[slot].volume = volume;
}

int32_t Mixer::Volume(int slot) const {
  if (!ValidSlot(slot)) return kVolumeSilent;
  std::lock_guard guard(lock_);
  return slots_[slot].volume;
}

void Mixer::SetFrequency(int slot, uint32_t hz) {
  if (!ValidSlot(slot)) return;
  std::lock_guard guard(lock_);
  slots_[slot].frequency = hz;
}

void Mixer::SetMasterVolume(int32_t volume) {
  std::lock_guard guard(lock_);
  masterVolume_ = volume;
}

int32_t Mixer::MasterVolume() const {
  std::lock_guard guard(lock_);
  return masterVolume_;
}

void Mixer::SetMuted(bool muted) {
  std::lock_guard guard(lock_);
  muted_ = muted;
}

void Mixer::Mix(int16_t* out, size_t frames) {
  std::array<Slot, kMixerSlots> control;
  int32_t master;
  bool muted;
  uint64_t pass;
  {
    std::lock_guard guard(lock_);
    control = slots_;
    master = masterVolume_;
    muted = muted_;
    pass = ++passesStarted_;
  }
  std::array<uint64_t, kMixerSlots> position;
  std::array<bool, kMixerSlots> playing;
  bool any = false;
  for (int i = 0; i < kMixerSlots; ++i) {
    position[i] = control[i].position;
    playing[i] = control[i].sound && control[i].playing;
    any = any || playing[i];
  }

  const float masterGain = muted ? 0.0f : VolumeGain(master);
  float accumulator[kChunkFrames * 2];
  for (size_t done = 0; done < frames;) {
    const size_t n = std::min(kChunkFrames, frames - done);
    std::fill_n(accumulator, n * 2, 0.0f);
    if (any) {
      for (int i = 0; i < kMixerSlots; ++i) {
        if (playing[i]) MixSlot(control[i], accumulator, n, &position[i], &playing[i]);
      }
    }
    int16_t* o = out + done * 2;
    for (size_t k = 0; k < n * 2; ++k) o[k] = ToSample(accumulator[k] * masterGain);
    done += n;
  }

  {
    std::lock_guard guard(lock_);
    for (int i = 0; i < kMixerSlots; ++i) {
      if (slots_[i].generation != control[i].generation || !control[i].sound) continue;
      slots_[i].position = position[i];
      slots_[i].playing = playing[i];
    }
  }
  passesDone_.store(pass, std::memory_order_release);
}

// Adds `frames` output frames of one slot to the accumulator, resampling with cubic
// interpolation. A looped sound reads its neighbours across the loop point, so the wrap is as
// smooth as the sound itself; a one-shot sound fades into zeros past its end.
void Mixer::MixSlot(const Slot& control, float* accumulator, size_t frames, uint64_t* position,
                    bool* playing) const {
  const Sound& sound = *control.sound;
  const float gain = VolumeGain(control.volume);
  const uint64_t rate = control.frequency ? control.frequency : sound.rate;
  const uint64_t step = (rate << 32) / OutputRate();
  const uint64_t length = uint64_t(sound.frames) << 32;
  const int channels = sound.channels;
  const int64_t count = static_cast<int64_t>(sound.frames);
  const int16_t* samples = sound.samples.data();
  const bool looping = control.looping;
  uint64_t pos = *position;

  auto at = [&](int64_t frame, int channel) -> float {
    if (frame < 0) frame = looping ? frame + count : 0;
    else if (frame >= count) {
      if (!looping) return 0.0f;
      frame -= count;
      if (frame >= count) frame %= count;
    }
    return LoadShared(samples[frame * channels + channel]);
  };

  for (size_t f = 0; f < frames; ++f) {
    if (pos >= length) {
      if (!looping) {
        *playing = false;
        break;
      }
      pos %= length;
    }
    const int64_t i = static_cast<int64_t>(pos >> 32);
    const float t = static_cast<float>(pos & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
    float left, right;
    if (t == 0.0f) {
      left = LoadShared(samples[i * channels]);
      right = channels == 2 ? LoadShared(samples[i * channels + 1]) : left;
    } else {
      left = Cubic(at(i - 1, 0), at(i, 0), at(i + 1, 0), at(i + 2, 0), t);
      right = channels == 2 ? Cubic(at(i - 1, 1), at(i, 1), at(i + 1, 1), at(i + 2, 1), t) : left;
    }
    accumulator[f * 2] += left * gain;
    accumulator[f * 2 + 1] += right * gain;
    pos += step;
  }
  if (pos >= length) {
    if (looping) pos %= length;
    else *playing = false;  // the last frame went out: the sound has finished
  }
  *position = pos;
}

}  // namespace glomix
