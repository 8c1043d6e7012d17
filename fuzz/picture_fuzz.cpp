// Picture entries from outside: the compressed bitmap decoder, the JPEG decoder and the movie
// entry layout. The first byte picks the reader; the rest is the entry.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "gfx/animation_entry.h"
#include "gfx/compressed_picture.h"
#include "gfx/jpeg_picture.h"
#include "gfx/picture_encoder.h"

namespace {

// Pictures above this size are legal but only make the fuzzer slow.
constexpr uint64_t kFuzzMaxPixels = 1 << 18;

void CompressedBitmap(std::span<const uint8_t> entry) {
  glomix::CompressedPictureHeader header;
  if (glomix::ReadCompressedPictureHeader(entry, &header) &&
      uint64_t(header.width) * header.height > kFuzzMaxPixels) {
    return;
  }
  glomix::Surface picture;
  if (glomix::DecodeCompressedPicture(entry, picture) != glomix::DecodeResult::Complete) return;
  // A small decoded picture must survive the encoder and decoder unchanged.
  if (picture.pixels.size() > 4096) return;
  glomix::Surface again;
  if (glomix::DecodeCompressedPicture(glomix::EncodeCompressedPicture(picture), again) !=
          glomix::DecodeResult::Complete ||
      again.pixels != picture.pixels) {
    std::abort();
  }
}

void Movie(std::span<const uint8_t> entry) {
  glomix::AnimationEntry movie;
  if (!glomix::ParseAnimationEntry(entry, &movie)) return;
  glomix::AnimationSoundData(entry, movie);
  for (const glomix::AnimationFrame& frame : movie.frames) {
    const std::span<const uint8_t> data = glomix::AnimationFrameData(entry, frame);
    if (!data.empty() && (data.data() < entry.data() || data.data() + data.size() > entry.data() + entry.size())) {
      std::abort();
    }
  }
  if (!movie.frames.empty()) {
    glomix::Surface frame;
    glomix::DecodeJpegPicture(glomix::AnimationFrameData(entry, movie.frames[0]), frame, kFuzzMaxPixels);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::span<const uint8_t> entry(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      CompressedBitmap(entry);
      break;
    case 1: {
      glomix::Surface picture;
      glomix::DecodeJpegPicture(entry, picture, kFuzzMaxPixels);
      break;
    }
    default:
      Movie(entry);
      break;
  }
  return 0;
}
