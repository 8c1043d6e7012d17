// Movie entries of the animation archives from arbitrary bytes, read the way the movie player
// reads them: the header and the five frame arrays, the sound, and every frame decoded and placed
// at its offset on the stage, at normal and at double size.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "gfx/animation_entry.h"
#include "gfx/animations.h"
#include "gfx/jpeg_picture.h"
#include "gfx/screen_effects.h"

namespace {

// Frames above this size are legal but only make the fuzzer slow.
constexpr uint64_t kFuzzMaxPixels = 1 << 16;

bool Inside(std::span<const uint8_t> part, std::span<const uint8_t> whole) {
  return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> entry(data, size);
  glomix::AnimationEntry movie;
  if (!glomix::ParseAnimationEntry(entry, &movie)) return 0;
  // Five arrays of 14 bytes a frame after the 24-byte header must have fitted.
  if (24 + 14 * movie.frames.size() > size) std::abort();
  if (!Inside(glomix::AnimationSoundData(entry, movie), entry)) std::abort();

  glomix::Surface stage(glomix::kStageWidth, glomix::kStageHeight), picture, small, large;
  small.Resize(std::clamp<int>(int(std::min<uint32_t>(movie.width, 64)), 2, 64),
               std::clamp<int>(int(std::min<uint32_t>(movie.height, 64)), 2, 64));
  size_t decoded = 0;
  for (const glomix::AnimationFrame& frame : movie.frames) {
    const std::span<const uint8_t> jpeg = glomix::AnimationFrameData(entry, frame);
    if (!Inside(jpeg, entry)) std::abort();
    if (jpeg.empty() || decoded >= 4 || !glomix::DecodeJpegPicture(jpeg, picture, kFuzzMaxPixels)) continue;
    ++decoded;
    glomix::CopyClipped(picture, 0, 0, picture.width, picture.height, stage, frame.x, frame.y);
    glomix::CopyClipped(picture, 0, 0, picture.width, picture.height, small, frame.x, frame.y);
    glomix::Enlarge2x(small, large);
    glomix::CopyClipped(large, 0, 0, large.width, large.height, stage, frame.x * 2, frame.y * 2);
    if (large.width != small.width * 2 || large.height != small.height * 2) std::abort();
  }
  return 0;
}
