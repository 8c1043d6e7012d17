/*
 * Reads a movie entry's header and per-frame arrays into an AnimationEntry. Frame and sound bytes
 * are handed out as spans into the same entry, each bounds-checked against its size. The spans
 * stay valid only while the entry's buffer does.
 */
#include "gfx/animation_entry.h"

namespace glomix {
namespace {

// The top byte is widened before the shift, so p[3] >= 0x80 cannot overflow a promoted int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr size_t kHeaderSize = 24;
// 14 bytes per frame across the five arrays: kind, x and y take 2 each, offset and length take 4
// each.
constexpr size_t kBytesPerFrame = 2 + 2 + 2 + 4 + 4;

std::span<const uint8_t> Slice(std::span<const uint8_t> entry, uint64_t offset, uint64_t length) {
  // offset is tested first so size - offset cannot wrap. A 100-byte entry with offset 90 and
  // length 20 gives an empty span.
  if (offset > entry.size() || length > entry.size() - offset) return {};
  return entry.subspan(size_t(offset), size_t(length));
}

}  // namespace

bool ParseAnimationEntry(std::span<const uint8_t> entry, AnimationEntry* animation) {
  if (entry.size() < kHeaderSize) return false;
  const uint8_t* p = entry.data();
  const uint64_t count = Le32(p);
  // The count must fit the arrays: a 52-byte entry holds at most (52 - 24) / 14 = 2 frames. On
  // failure *animation is untouched.
  if (count > (entry.size() - kHeaderSize) / kBytesPerFrame) return false;
  const size_t n = size_t(count);
  animation->periodMs = Le32(p + 4);
  animation->width = Le32(p + 8);
  animation->height = Le32(p + 12);
  animation->soundLength = Le32(p + 16);
  animation->soundOffset = Le32(p + 20);
  animation->frames.assign(n, {});
  const uint8_t* kinds = p + kHeaderSize;
  // The arrays follow one another: x at 24 + 2n, y at 24 + 4n, offsets at 24 + 6n, lengths at 24 +
  // 10n, ending at 24 + 14n.
  const uint8_t* xs = kinds + 2 * n;
  const uint8_t* ys = kinds + 4 * n;
  const uint8_t* offsets = kinds + 6 * n;
  const uint8_t* lengths = kinds + 10 * n;
  for (size_t i = 0; i < n; ++i) {
    AnimationFrame& frame = animation->frames[i];
    frame.kind = Le16(kinds + 2 * i);
    // Read unsigned and converted, so 0xFFFF becomes -1.
    frame.x = int16_t(Le16(xs + 2 * i));
    frame.y = int16_t(Le16(ys + 2 * i));
    frame.offset = Le32(offsets + 4 * i);
    frame.length = Le32(lengths + 4 * i);
  }
  return true;
}

std::span<const uint8_t> AnimationFrameData(std::span<const uint8_t> entry, const AnimationFrame& frame) {
  return Slice(entry, frame.offset, frame.length);
}

std::span<const uint8_t> AnimationSoundData(std::span<const uint8_t> entry, const AnimationEntry& animation) {
  if (!animation.HasSound()) return {};
  if (animation.SoundIsStreamed()) {
    // An offset equal to the size yields an empty span, which the caller treats as no sound.
    if (animation.soundOffset > entry.size()) return {};
    return entry.subspan(animation.soundOffset);
  }
  return Slice(entry, animation.soundOffset, animation.soundLength);
}

}  // namespace glomix
