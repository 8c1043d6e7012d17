/*
 * Streams stereo frames through a looping ring held in one mixer slot. Start plays a silent ring,
 * and the other calls do nothing until it succeeds. Update turns the change in the slot's byte
 * position into a count of frames played and silences them. Write puts new frames only in the
 * window from the play position to Capacity frames ahead. Put turns a stream frame into its byte
 * offset in the ring.
 */
#include "audio/slot_stream.h"

#include <algorithm>

#include "audio/pcm_sound.h"

namespace glomix {
namespace {
constexpr uint32_t kFrameBytes = 4;  // 16-bit stereo
}

void SlotStream::Start(Mixer& mixer, int slot, uint32_t rate, int32_t volume, uint32_t seconds) {
  Stop();
  // Both factors are at least 1, so the ring is never empty while a slot is held; 22050 Hz for 4
  // seconds gives 88200 frames.
  ringFrames_ = uint64_t(std::max<uint32_t>(rate, 1)) * std::max<uint32_t>(seconds, 1);
  silence_.assign(static_cast<size_t>(ringFrames_ * kFrameBytes), 0);
  if (!mixer.Play(slot, silence_, WaveFormat::Pcm16(2, rate), volume, true)) {
    ringFrames_ = 0;
    return;
  }
  mixer_ = &mixer;
  slot_ = slot;
  lastPosition_ = 0;
  played_ = 0;
}

void SlotStream::Stop() {
  if (mixer_) mixer_->Release(slot_);
  mixer_ = nullptr;
  ringFrames_ = 0;
  played_ = 0;
}

void SlotStream::Update() {
  if (!mixer_) return;
  const uint32_t position = mixer_->PlayPosition(slot_);
  const uint64_t ringBytes = ringFrames_ * kFrameBytes;
  // This assumes at most one wrap since the last Update. With a 1000-byte ring, a move from 900 to
  // 100 counts as 200 bytes.
  const uint64_t advanced = position >= lastPosition_ ? position - lastPosition_ : ringBytes - lastPosition_ + position;
  lastPosition_ = position;
  const uint64_t before = played_;
  played_ += advanced / kFrameBytes;
  Silence(before, played_);
}

void SlotStream::Silence(uint64_t from, uint64_t to) {
  // Any span of a ring or more covers every ring position, so only its last ringFrames_ frames
  // need silencing.
  if (to - from >= ringFrames_) from = to - ringFrames_;
  while (from < to) {
    // Each chunk stops at the ring's end, and the next one starts again at offset 0.
    const uint64_t n = std::min<uint64_t>(to - from, ringFrames_ - from % ringFrames_);
    Put(from, std::span<const uint8_t>(silence_.data(), static_cast<size_t>(n * kFrameBytes)));
    from += n;
  }
}

void SlotStream::Write(uint64_t at, std::span<const int16_t> samples) {
  if (!mixer_) return;
  uint64_t frames = samples.size() / 2;
  size_t skip = 0;
  if (at < played_) {
    // Frames before played_ have been heard already; they are skipped, and the rest is shifted to
    // played_.
    const uint64_t late = std::min<uint64_t>(played_ - at, frames);
    skip = static_cast<size_t>(late * 2);
    at += late;
    frames -= late;
  }
  // This stops one frame short of a full ring, so a write never reaches the frame now playing.
  const uint64_t limit = played_ + Capacity();
  if (at >= limit) return;
  frames = std::min(frames, limit - at);
  const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data() + skip);
  static_assert(std::endian::native == std::endian::little, "the mixer takes little-endian PCM");
  while (frames > 0) {
    const uint64_t n = std::min<uint64_t>(frames, ringFrames_ - at % ringFrames_);
    Put(at, std::span<const uint8_t>(bytes, static_cast<size_t>(n * kFrameBytes)));
    bytes += n * kFrameBytes;
    at += n;
    frames -= n;
  }
}

void SlotStream::Put(uint64_t at, std::span<const uint8_t> bytes) {
  mixer_->WriteSlot(slot_, static_cast<size_t>((at % ringFrames_) * kFrameBytes), bytes);
}

}  // namespace glomix
