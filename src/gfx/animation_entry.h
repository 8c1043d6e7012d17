#pragma once
// Layout of a movie entry in the animation archives: a 24-byte header, five arrays with one
// element per frame, and the frames' JPEG files and the sound data anywhere in the entry.
//
//   0 frame count n, 4 period (ms), 8 width, 12 height, 16 sound length or mode, 20 sound offset
//   24 kinds (16-bit x n), then x (signed 16-bit x n), y (signed 16-bit x n),
//   frame offsets (32-bit x n), frame lengths (32-bit x n)
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace glomix {

enum class AnimationFrameKind : uint16_t { Key = 0, Partial = 1, Repeat = 2 };

struct AnimationFrame {
  uint16_t kind = 0;  // AnimationFrameKind; other values are kept as they are
  int16_t x = 0;      // position of a partial frame within the picture
  int16_t y = 0;
  uint32_t offset = 0;  // of the frame's JPEG file within the entry
  uint32_t length = 0;
};

struct AnimationEntry {
  // A sound length of this or more means the sound is streamed from its offset to the end of
  // the entry instead of being read whole.
  static constexpr uint32_t kStreamedSound = 4000000;

  uint32_t periodMs = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t soundLength = 0;
  uint32_t soundOffset = 0;
  std::vector<AnimationFrame> frames;

  bool HasSound() const { return soundLength != 0; }
  bool SoundIsStreamed() const { return soundLength >= kStreamedSound; }
};

// False when the entry is too short for its header and arrays.
bool ParseAnimationEntry(std::span<const uint8_t> entry, AnimationEntry* animation);

// The bytes of a frame's JPEG file; empty when they do not lie inside the entry.
std::span<const uint8_t> AnimationFrameData(std::span<const uint8_t> entry, const AnimationFrame& frame);

// The sound bytes: `soundLength` bytes at the sound offset, or everything from the offset to the
// end of the entry for a streamed sound; empty when there is no sound or it lies outside.
std::span<const uint8_t> AnimationSoundData(std::span<const uint8_t> entry, const AnimationEntry& animation);

}  // namespace glomix
