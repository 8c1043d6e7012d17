/*
 * Mixes the sounds of up to kMixerSlots slots into interleaved stereo output, resampling any sound
 * whose rate differs from the output rate through a shared SincKernel. The main thread calls Play,
 * Release, SetFrequency, SetVolume and SetOutputRate, which change slots_ under lock_. The device
 * thread calls Mix, which copies slots_ under lock_, mixes that copy unlocked, and writes each
 * slot's progress back only if the slot's generation is unchanged. Sounds and kernels a slot drops
 * wait in retired_ with the pass number current at that moment, and are freed only once
 * passesDone_ reaches that pass, so a Mix still reading the old pointers never sees them freed.
 */
#include "audio/mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace glomix {
namespace {

// A chunk is 256 stereo frames, so the accumulator on Mix's stack is 512 floats.
constexpr size_t kChunkFrames = 256;    // output frames mixed per accumulator pass
// gather_ holds this many frames per channel; with taps T and longest step L, one gather serves 1
// + (4096 - T) / L output frames.
constexpr size_t kGatherFrames = 4096;  // source frames a resampled slot reads at once
// When a ninth distinct rate pair is asked for, the kernel added longest ago is dropped from the
// list.
constexpr size_t kKeptKernels = 8;      // kernels kept for rates that may come again

// Samples of a playing sound may be rewritten by the main thread (the music ring) while the
// device thread reads them; relaxed atomic access keeps that well-defined at no cost.
inline int16_t LoadShared(const int16_t& sample) {
  // std::atomic_ref needs a non-const object, hence the const_cast; the sample is only loaded.
  return std::atomic_ref<int16_t>(const_cast<int16_t&>(sample)).load(std::memory_order_relaxed);
}
inline void StoreShared(int16_t& sample, int16_t value) {
  std::atomic_ref<int16_t>(sample).store(value, std::memory_order_relaxed);
}

inline int16_t ToSample(float v) {
  // Rounds half away from zero after clipping: 1.5 gives 2, -1.5 gives -2, 40000.0 gives 32767.
  v = std::clamp(v, -32768.0f, 32767.0f);  // clip, never wrap
  return static_cast<int16_t>(v >= 0 ? int(v + 0.5f) : int(v - 0.5f));
}

// The slot's frame in the sound for a count of frames since its start.
inline uint64_t FrameInSound(uint64_t frame, uint64_t frames, bool looping) {
  // Looping wraps the count: frame 10 of a 4-frame loop is frame 2. A one-shot stops at frames,
  // which the mix loops read as the end. An empty sound is at frame 0.
  if (frames == 0) return 0;
  return looping ? frame % frames : std::min(frame, frames);
}

}  // namespace

// Volumes are hundredths of a decibel: -2000 is -20 dB, a gain of 0.1, and -600 is a gain of about
// 0.5. Values of 0 and above never amplify.
float VolumeGain(int32_t hundredthsOfDb) {
  if (hundredthsOfDb <= kVolumeSilent) return 0.0f;
  if (hundredthsOfDb >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0));
}

// A rate of 0 falls back to kDefaultOutputRate; gather_ holds one kGatherFrames block for the left
// channel and one for the right.
Mixer::Mixer(uint32_t outputRate)
    : outputRate_(outputRate ? outputRate : kDefaultOutputRate), gather_(2 * kGatherFrames) {}

Mixer::~Mixer() = default;

std::shared_ptr<const SincKernel> Mixer::KernelFor(uint32_t rate) {
  const uint32_t output = OutputRate();
  // A null kernel sends the slot down MixSlot's frame-for-frame copy.
  if (rate == output) return nullptr;
  for (const auto& kernel : kernels_) {
    if (kernel->SourceRate() == rate && kernel->OutputRate() == output) return kernel;
  }
  // Slots and retired entries keep their own references; this list only saves building again.
  if (kernels_.size() >= kKeptKernels) kernels_.erase(kernels_.begin());
  kernels_.push_back(std::make_shared<const SincKernel>(rate, output));
  return kernels_.back();
}

void Mixer::SetOutputRate(uint32_t rate) {
  if (!rate || rate == OutputRate()) return;
  // The kernels are built outside the lock. The new rate is stored first because KernelFor builds
  // against OutputRate().
  std::array<std::shared_ptr<const SincKernel>, kMixerSlots> kernels;
  {
    std::lock_guard guard(lock_);
    outputRate_.store(rate, std::memory_order_relaxed);
  }
  for (int slot = 0; slot < kMixerSlots; ++slot) {
    // A slot with a frequency set keeps it, now resampled against the new output rate. A rate
    // equal to the new output rate yields a null kernel and the copy path. Slots with no sound get
    // a null kernel.
    if (owned_[slot]) kernels[slot] = KernelFor(slots_[slot].frequency ? slots_[slot].frequency : owned_[slot]->rate);
  }
  uint64_t pass;
  {
    std::lock_guard guard(lock_);
    for (int slot = 0; slot < kMixerSlots; ++slot) {
      Slot& s = slots_[slot];
      s.remainder = 0;  // the fraction of a frame was counted in the old rate's units
      s.kernel = kernels[slot].get();
      // After the swap, kernels holds the slots' previous kernels, which are retired below with
      // this pass number.
      std::swap(ownedKernels_[slot], kernels[slot]);
    }
    pass = passesStarted_;
  }
  for (auto& old : kernels) Retire(nullptr, std::move(old), pass);
}

bool Mixer::Play(int slot, std::span<const uint8_t> pcm, const WaveFormat& format,
                 int32_t volume, bool looping) {
  if (!ValidSlot(slot)) return false;
  std::unique_ptr<Sound> sound;
  std::shared_ptr<const SincKernel> kernel;
  // Only 16-bit mono or stereo with a positive rate and at least one whole frame is accepted.
  // Anything else still clears the slot, and Play then returns false.
  const bool usable = format.BitsPerSample == 16 && (format.Channels == 1 || format.Channels == 2) &&
                      format.SamplesPerSec > 0 && pcm.size() >= size_t(format.Channels) * 2;
  if (usable) {
    sound = std::make_unique<Sound>();
    sound->channels = format.Channels;
    sound->rate = format.SamplesPerSec;
    // Trailing bytes short of a frame are dropped: 10 bytes of stereo give 2 frames.
    sound->frames = pcm.size() / (size_t(format.Channels) * 2);
    sound->samples.resize(sound->frames * format.Channels);
    for (size_t i = 0; i < sound->samples.size(); ++i) sound->samples[i] = LoadSample(&pcm[i * 2]);
    // The kernel is made outside the lock; the swap below leaves the slot's old kernel in kernel
    // for retirement.
    kernel = KernelFor(sound->rate);
  }
  std::unique_ptr<Sound> old;
  uint64_t pass;
  {
    std::lock_guard guard(lock_);
    Slot& s = slots_[slot];
    old = std::move(owned_[slot]);
    owned_[slot] = std::move(sound);
    std::swap(ownedKernels_[slot], kernel);
    s.sound = owned_[slot].get();
    s.kernel = ownedKernels_[slot].get();
    s.frame = 0;
    s.remainder = 0;
    // A new generation stops a Mix already under way from writing its progress for the old sound
    // back onto this one.
    s.generation += 1;
    s.volume = volume;
    // Frequency 0 means the sound's own rate.
    s.frequency = 0;
    s.looping = looping;
    s.playing = s.sound != nullptr;
    pass = passesStarted_;
  }
  Retire(std::move(old), std::move(kernel), pass);
  return usable;
}

void Mixer::Release(int slot) {
  if (!ValidSlot(slot)) return;
  std::unique_ptr<Sound> old;
  std::shared_ptr<const SincKernel> oldKernel;
  uint64_t pass;
  {
    std::lock_guard guard(lock_);
    Slot& s = slots_[slot];
    old = std::move(owned_[slot]);
    oldKernel = std::move(ownedKernels_[slot]);
    // The generation survives the reset and still moves on, for the same reason as in Play.
    const uint32_t generation = s.generation + 1;
    s = Slot{};
    s.generation = generation;
    pass = passesStarted_;
  }
  Retire(std::move(old), std::move(oldKernel), pass);
}

void Mixer::Retire(std::unique_ptr<Sound> sound, std::shared_ptr<const SincKernel> kernel, uint64_t pass) {
  // pass is the latest pass started when the slot let go; any Mix that copied the old pointers
  // began at or before it.
  if (sound || kernel) retired_.push_back({pass, std::move(sound), std::move(kernel)});
  FreeRetired();
}

void Mixer::FreeRetired() {
  const uint64_t done = passesDone_.load(std::memory_order_acquire);
  // Entries whose pass the device thread has finished are destroyed here, on the calling thread;
  // the others wait for a later Retire.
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
  const uint64_t frame = FrameInSound(s.frame, s.sound->frames, s.looping);
  // A byte offset: frame 100 of a stereo sound is byte 400.
  return static_cast<uint32_t>(frame * s.sound->channels * 2);
}

uint32_t Mixer::ReachFrames(int slot) const {
  if (!ValidSlot(slot)) return 0;
  std::lock_guard guard(lock_);
  // The resampler reads this many frames of context around each position; 0 for a slot on the copy
  // path.
  return slots_[slot].kernel ? uint32_t(slots_[slot].kernel->HalfWidth()) : 0;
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
  // An odd byteOffset rounds down to the sample before it; bytes past the sound's end are ignored.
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
  // The sound cannot be replaced meanwhile: only the main thread does that, and this is it.
  std::shared_ptr<const SincKernel> kernel = owned_[slot] ? KernelFor(hz ? hz : owned_[slot]->rate) : nullptr;
  uint64_t pass;
  {
    std::lock_guard guard(lock_);
    Slot& s = slots_[slot];
    s.frequency = hz;
    std::swap(ownedKernels_[slot], kernel);
    s.kernel = ownedKernels_[slot].get();
    pass = passesStarted_;
  }
  Retire(nullptr, std::move(kernel), pass);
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
  uint32_t outputRate;
  uint64_t pass;
  {
    std::lock_guard guard(lock_);
    control = slots_;
    master = masterVolume_;
    muted = muted_;
    outputRate = OutputRate();
    // Counting the pass under the same lock as the copy ties every pointer in control to this pass
    // number for Retire.
    pass = ++passesStarted_;
  }
  std::array<Progress, kMixerSlots> progress;
  bool any = false;
  for (int i = 0; i < kMixerSlots; ++i) {
    progress[i] = {control[i].frame, control[i].remainder, control[i].sound && control[i].playing};
    any = any || progress[i].playing;
  }

  const float masterGain = muted ? 0.0f : VolumeGain(master);
  // Interleaved stereo, left at even and right at odd indices; mono sounds fill both.
  float accumulator[kChunkFrames * 2];
  for (size_t done = 0; done < frames;) {
    const size_t n = std::min(kChunkFrames, frames - done);
    std::fill_n(accumulator, n * 2, 0.0f);
    if (any) {
      for (int i = 0; i < kMixerSlots; ++i) {
        if (progress[i].playing) MixSlot(control[i], outputRate, accumulator, n, &progress[i]);
      }
    }
    int16_t* o = out + done * 2;
    // The master gain applies after all slots are summed, so ToSample clips the sum once.
    for (size_t k = 0; k < n * 2; ++k) o[k] = ToSample(accumulator[k] * masterGain);
    done += n;
  }

  {
    std::lock_guard guard(lock_);
    for (int i = 0; i < kMixerSlots; ++i) {
      // Skips slots that were replaced or released while this pass ran, and slots that had no
      // sound.
      if (slots_[i].generation != control[i].generation || !control[i].sound) continue;
      slots_[i].frame = progress[i].frame;
      slots_[i].remainder = progress[i].remainder;
      slots_[i].playing = progress[i].playing;
    }
  }
  // Stored only after the write-back, in release order, so FreeRetired's acquire load sees the
  // pass as finished.
  passesDone_.store(pass, std::memory_order_release);
}

// Adds `frames` output frames of one slot to the accumulator. A sound at the output rate is
// copied frame for frame; any other rate is resampled.
void Mixer::MixSlot(const Slot& control, uint32_t outputRate, float* accumulator, size_t frames,
                    Progress* progress) {
  const float gain = VolumeGain(control.volume);
  if (control.kernel) {
    ResampleSlot(control, outputRate, gain, accumulator, frames, progress);
    return;
  }
  const Sound& sound = *control.sound;
  const uint64_t count = sound.frames;
  const int16_t* samples = sound.samples.data();
  const bool stereo = sound.channels == 2;
  // frame counts frames since the start without wrapping; at is its place in the sound.
  uint64_t frame = progress->frame;
  uint64_t at = FrameInSound(frame, count, control.looping);
  for (size_t f = 0; f < frames; ++f, ++frame, ++at) {
    if (at >= count) {
      // A one-shot past its end adds nothing more, leaving the rest of the chunk as it is.
      if (!control.looping) break;
      at = 0;
    }
    // For mono, channels is 1 and right repeats left.
    const float left = LoadShared(samples[at * sound.channels]);
    const float right = stereo ? LoadShared(samples[at * 2 + 1]) : left;
    accumulator[f * 2] += left * gain;
    accumulator[f * 2 + 1] += right * gain;
  }
  progress->frame = frame;
  progress->remainder = 0;
  if (!control.looping && frame >= count) progress->playing = false;  // the last frame went out
}

// The resampled slot: each output frame is the kernel's row for its phase applied to the source
// frames around its position. The source frames a run of output frames needs are first copied
// once into gather_ as floats (silence before the start and past a one-shot's end, the loop's
// frames again past a looped sound's end), so the products run over plain arrays.
void Mixer::ResampleSlot(const Slot& control, uint32_t outputRate, float gain, float* accumulator,
                         size_t frames, Progress* progress) {
  const Sound& sound = *control.sound;
  const SincKernel& kernel = *control.kernel;
  const uint64_t count = sound.frames;
  const int16_t* samples = sound.samples.data();
  const int channels = sound.channels;
  const bool looping = control.looping;
  const int taps = kernel.Taps();
  const uint32_t rate = kernel.SourceRate();
  // Each output frame steps rate / outputRate source frames, kept as whole frames plus part in
  // units of 1/outputRate. 48000 into 44100 gives whole 1, part 3900 and longestStep 2. 44100 into
  // 48000 gives whole 0, part 44100.
  const uint64_t whole = rate / outputRate;
  const uint32_t part = rate % outputRate;
  const uint64_t longestStep = whole + (part ? 1 : 0);
  float* left = gather_.data();
  float* right = gather_.data() + kGatherFrames;

  uint64_t frame = progress->frame;
  uint32_t remainder = kernel.Snap(progress->remainder);
  for (size_t f = 0; f < frames;) {
    if (!looping && frame >= count) break;
    // As many output frames as the gathered source frames serve.
    const size_t run = std::min<uint64_t>(frames - f, 1 + (kGatherFrames - taps) / longestStep);
    // The window for frame starts HalfWidth - 1 frames before it.
    const int64_t first = int64_t(frame) - kernel.HalfWidth() + 1;
    const size_t span = std::min<uint64_t>(kGatherFrames, (run - 1) * longestStep + taps);
    size_t i = 0;
    // Positions before the sound's start read as silence.
    for (; i < span && first + int64_t(i) < 0; ++i) left[i] = right[i] = 0.0f;
    // For a one-shot past its end, FrameInSound gives count, which stops the copy loop at once.
    uint64_t at = i < span ? FrameInSound(uint64_t(first + int64_t(i)), count, looping) : count;
    for (; i < span; ++i, ++at) {
      if (at >= count) {
        if (!looping) break;
        at = 0;
      }
      left[i] = LoadShared(samples[at * channels]);
      if (channels == 2) right[i] = LoadShared(samples[at * 2 + 1]);
    }
    // Whatever the copy loop left, past a one-shot's end, is zeroed.
    for (; i < span; ++i) left[i] = right[i] = 0.0f;

    for (size_t k = 0; k < run; ++k, ++f) {
      if (!looping && frame >= count) break;
      // This is the current frame's window start, measured from the gather's start, since frame
      // has moved on since first was taken.
      const size_t offset = size_t(int64_t(frame) - kernel.HalfWidth() + 1 - first);
      const SincKernel::Rows rows = kernel.At(remainder);
      float l = DotProduct(rows.row, left + offset, taps);
      // When the phase lies between two kernel rows, the result is blended linearly from the two
      // by rows.blend.
      if (rows.next) l += rows.blend * (DotProduct(rows.next, left + offset, taps) - l);
      float r = l;
      if (channels == 2) {
        r = DotProduct(rows.row, right + offset, taps);
        if (rows.next) r += rows.blend * (DotProduct(rows.next, right + offset, taps) - r);
      }
      accumulator[f * 2] += l * gain;
      accumulator[f * 2 + 1] += r * gain;
      remainder += part;
      // With part 44100 and outputRate 48000, remainder goes 44100, then 88200 - 48000 = 40200
      // with one frame added, so 147 of every 160 output frames advance one source frame.
      if (remainder >= outputRate) {
        remainder -= outputRate;
        ++frame;
      }
      frame += whole;
    }
  }
  progress->frame = frame;
  progress->remainder = remainder;
  if (!looping && frame >= count) progress->playing = false;  // the last frame went out
}

}  // namespace glomix
