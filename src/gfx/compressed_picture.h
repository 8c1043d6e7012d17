#pragma once
// The engine's own compressed bitmap format. An entry is a 16-byte header followed by packed
// data that goes through up to three stages: a dictionary stage (literals, literal runs and
// back-references), an optional run-length stage and an optional delta stage.
//
//   offset 0  2 bytes  free for the writer (the reader ignores them)
//   offset 2  1 byte   flags: 0x40 run-length stage, 0x80 delta stage
//   offset 3  1 byte   bytes per pixel of the decoded image (3)
//   offset 4  4 bytes  packed length
//   offset 8  4 bytes  run-length stream length (with flag 0x40)
//   offset 12 2 bytes  width, offset 14 2 bytes height
//   offset 16          packed data
#include <cstddef>
#include <cstdint>
#include <span>

#include "gfx/surface.h"

namespace glomix {

constexpr size_t kCompressedHeaderSize = 16;
constexpr uint8_t kRunLengthStageFlag = 0x40;
constexpr uint8_t kDeltaStageFlag = 0x80;

struct CompressedPictureHeader {
  uint8_t flags = 0;
  uint8_t bytesPerPixel = 3;
  uint32_t packedLength = 0;
  uint32_t runLengthLength = 0;
  uint16_t width = 0;
  uint16_t height = 0;

  bool HasRunLengthStage() const { return (flags & kRunLengthStageFlag) != 0; }
  bool HasDeltaStage() const { return (flags & kDeltaStageFlag) != 0; }
  size_t RawSize() const { return size_t(width) * height * bytesPerPixel; }
};

// False when fewer than 16 bytes are given.
bool ReadCompressedPictureHeader(std::span<const uint8_t> entry, CompressedPictureHeader* header);

// Whether an entry has the shape of a compressed bitmap: only the two stage flags, three bytes per
// pixel, a size within limits and packed data that lies inside the entry.
bool LooksLikeCompressedPicture(std::span<const uint8_t> entry);

enum class DecodeResult {
  Complete,  // every stage reached its target length with well-formed data
  Partial,   // the data ended early or referred outside the output; the rest of the picture is 0
  Rejected,  // the header cannot describe a picture the data could hold; surface unchanged
};

// Decodes one compressed bitmap entry into `surface`, which takes the picture's size. With a
// Rejected result the surface is left as it was.
DecodeResult DecodeCompressedPicture(std::span<const uint8_t> entry, Surface& surface);

// Upper bounds of what the stages can produce from `inputLength` bytes; used to refuse headers
// whose sizes the data could never fill (and so never allocate for them).
uint64_t MaxDictionaryOutput(uint64_t inputLength);
uint64_t MaxRunLengthOutput(uint64_t inputLength);
// The longest run-length stream that can still matter for `outputLength` bytes of picture.
uint64_t MaxRunLengthInput(uint64_t outputLength);

}  // namespace glomix
