#include "gfx/compressed_picture.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace glomix {
namespace {

// The largest picture the engine accepts, in decoded bytes.
constexpr uint64_t kMaxRawSize = kMaxPicturePixels * 3;
// Data that ends before its picture is full is still decoded as far as it goes (Partial) when the
// picture is no larger than the stage; a larger picture must be filled by its data, or it is
// refused before anything is allocated for it.
constexpr size_t kLargestPartialPicture = size_t(kStageWidth) * kStageHeight * 3;

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

struct StageOutcome {
  size_t produced;  // bytes of output that came from well-formed input
  bool complete;    // the target was reached
};

// Dictionary stage: one flag bit per item, most significant first; 0 = literal byte, 1 = a
// command byte (literal run or back-reference). Output beyond `target` is never written: the
// last item is cut at the target, which leaves the bytes that matter unchanged.
// With kWrite false nothing is written (`out` may be null): the pass only measures how far the
// data would get, which costs a walk over the input, not the output.
template <bool kWrite>
StageOutcome DictionaryStage(std::span<const uint8_t> in, uint8_t* out, size_t target) {
  const uint8_t* src = in.data();
  const size_t inSize = in.size();
  size_t ip = 0, op = 0;
  unsigned flagByte = 0;
  int flagsLeft = 0;
  while (op < target) {
    if (flagsLeft == 0) {
      if (ip >= inSize) return {op, false};
      flagByte = src[ip++];
      flagsLeft = 8;
    }
    const bool command = (flagByte & 0x80) != 0;
    flagByte <<= 1;
    --flagsLeft;
    if (ip >= inSize) return {op, false};
    if (!command) {
      if constexpr (kWrite) out[op] = src[ip];
      ++op;
      ++ip;
      continue;
    }
    const uint8_t b1 = src[ip++];
    size_t distance, length;
    if (b1 < 0x80) {
      if ((b1 & 3) == 3) {  // literal run of 9 to 40 bytes
        const size_t wanted = std::min<size_t>((b1 >> 2) + 9, target - op);
        const size_t copied = std::min(wanted, inSize - ip);
        if constexpr (kWrite) std::memcpy(out + op, src + ip, copied);
        op += copied;
        ip += copied;
        if (copied < wanted) return {op, false};
        continue;
      }
      distance = (b1 >> 2) + 1;
      length = (b1 & 3) + 2;
    } else if ((b1 & 0x40) == 0) {
      if (ip >= inSize) return {op, false};
      const uint8_t b2 = src[ip++];
      distance = ((b1 & 0x3F) << 4) + (b2 >> 4) + 1;
      length = (b2 & 0x0F) + 3;
    } else {
      if (inSize - ip < 2) return {op, false};
      const uint8_t b2 = src[ip++], b3 = src[ip++];
      distance = ((b1 & 0x3F) << 8) + b2 + 1;
      length = b3 == 0xFF ? 4096 : b3 == 0xFE ? 1024 : b3 == 0xFD ? 256 : b3 + 3;
    }
    if (distance > op) return {op, false};  // refers to bytes before the start
    length = std::min(length, target - op);
    if constexpr (kWrite) {
      uint8_t* dst = out + op;
      const uint8_t* from = dst - distance;
      if (distance >= length) {
        std::memcpy(dst, from, length);
      } else if (distance == 1) {
        std::memset(dst, *from, length);
      } else {
        for (size_t i = 0; i < length; ++i) dst[i] = from[i];  // overlapping: repeats the pattern
      }
    }
    op += length;
  }
  return {op, true};
}

// Run-length stage: control byte < 0x80 copies (c & 0x7F) + 1 bytes; otherwise a unit of 1 to 4
// bytes is written 1 to 8192 times, cut to whole units that fit the output. kWrite as above.
template <bool kWrite>
StageOutcome RunLengthStage(std::span<const uint8_t> in, uint8_t* out, size_t raw) {
  const uint8_t* src = in.data();
  const size_t inSize = in.size();
  size_t ip = 0, op = 0;
  while (op < raw) {
    if (ip >= inSize) return {op, false};
    const uint8_t c = src[ip++];
    if (c < 0x80) {
      const size_t wanted = std::min<size_t>((c & 0x7F) + 1, raw - op);
      const size_t copied = std::min(wanted, inSize - ip);
      if constexpr (kWrite) std::memcpy(out + op, src + ip, copied);
      op += copied;
      ip += copied;
      if (copied < wanted) return {op, false};
      continue;
    }
    const size_t unit = ((c >> 5) & 3) + 1;
    if (ip >= inSize) return {op, false};
    size_t count = src[ip++] + ((c & 0x1F) << 8) + 1;
    if (op + count * unit > raw) count = (raw - op) / unit;
    if (count > 0) {
      if (inSize - ip < unit) return {op, false};
      if constexpr (kWrite) {
        const uint8_t* value = src + ip;
        if (unit == 1) {
          std::memset(out + op, value[0], count);
        } else {
          uint8_t* dst = out + op;
          for (size_t i = 0; i < count; ++i, dst += unit) std::memcpy(dst, value, unit);
        }
      }
      op += count * unit;
    }
    ip = std::min(ip + unit, inSize);
  }
  return {op, true};
}

// Delta stage: each byte becomes the running 8-bit sum of the bytes at its position in the
// pixel (every third byte over the whole image), i.e. b[i] += b[i - 3].
void DeltaStage(uint8_t* data, size_t size) {
  for (size_t i = 3; i < size; ++i) data[i] = uint8_t(data[i] + data[i - 3]);
}

}  // namespace

uint64_t MaxDictionaryOutput(uint64_t inputLength) {
  // The most productive item is three bytes for 4096 (its flag bit is not even counted).
  return (inputLength + 2) / 3 * 4096;
}

uint64_t MaxRunLengthInput(uint64_t outputLength) {
  // Every item gives at least one output byte for three of its own (a repeat of a one-byte unit
  // once), so a longer stream is not a stream for this picture. The small slack covers the last
  // item, which may be cut to nothing.
  return outputLength * 3 + 64;
}

uint64_t MaxRunLengthOutput(uint64_t inputLength) {
  // The most productive item is six bytes (control, count, four value bytes) for 8192 x 4.
  return (inputLength + 5) / 6 * 32768;
}

bool ReadCompressedPictureHeader(std::span<const uint8_t> entry, CompressedPictureHeader* header) {
  if (entry.size() < kCompressedHeaderSize) return false;
  const uint8_t* p = entry.data();
  header->flags = p[2];
  header->bytesPerPixel = p[3];
  header->packedLength = Le32(p + 4);
  header->runLengthLength = Le32(p + 8);
  header->width = Le16(p + 12);
  header->height = Le16(p + 14);
  return true;
}

bool LooksLikeCompressedPicture(std::span<const uint8_t> entry) {
  CompressedPictureHeader header;
  return ReadCompressedPictureHeader(entry, &header) &&
         (header.flags & ~(kRunLengthStageFlag | kDeltaStageFlag)) == 0 && header.bytesPerPixel == 3 &&
         header.width > 0 && header.height > 0 && header.width <= kMaxPictureSide &&
         header.height <= kMaxPictureSide && header.packedLength <= entry.size() - kCompressedHeaderSize;
}

DecodeResult DecodeCompressedPicture(std::span<const uint8_t> entry, Surface& surface) {
  CompressedPictureHeader header;
  if (!ReadCompressedPictureHeader(entry, &header)) return DecodeResult::Rejected;
  if (header.width > kMaxPictureSide || header.height > kMaxPictureSide) return DecodeResult::Rejected;
  const size_t raw = header.RawSize();
  const size_t pixelBytes = size_t(header.width) * header.height * 3;
  // Whatever the pixel size says, the picture must be something the data could fill.
  const size_t largest = std::max(raw, pixelBytes);
  if (largest > kMaxRawSize) return DecodeResult::Rejected;

  const std::span<const uint8_t> packed =
      entry.subspan(kCompressedHeaderSize,
                    std::min<size_t>(header.packedLength, entry.size() - kCompressedHeaderSize));
  const uint64_t dictionaryLimit = MaxDictionaryOutput(packed.size());
  if (header.HasRunLengthStage()) {
    if (header.runLengthLength > dictionaryLimit) return DecodeResult::Rejected;
    if (header.runLengthLength > MaxRunLengthInput(largest)) return DecodeResult::Rejected;
    if (largest > MaxRunLengthOutput(header.runLengthLength)) return DecodeResult::Rejected;
  } else if (largest > dictionaryLimit) {
    return DecodeResult::Rejected;
  }

  // The bounds above are what the most productive items could give; the data at hand usually
  // gives far less. A large picture is only allocated once a measuring pass has shown that the
  // data really fills it (two stages chained can expand a few bytes more than a million times).
  const bool measureFirst = largest > kLargestPartialPicture;
  std::vector<uint8_t> stream;
  std::span<const uint8_t> pixelSource = packed;
  StageOutcome dictionary{0, true};
  if (header.HasRunLengthStage()) {
    size_t streamLength = header.runLengthLength;
    if (measureFirst) streamLength = DictionaryStage<false>(packed, nullptr, streamLength).produced;
    stream.resize(streamLength);
    dictionary = DictionaryStage<true>(packed, stream.data(), stream.size());
    pixelSource = std::span(stream).first(dictionary.produced);
  }
  if (measureFirst) {
    const StageOutcome measured = header.HasRunLengthStage()
                                      ? RunLengthStage<false>(pixelSource, nullptr, raw)
                                      : DictionaryStage<false>(pixelSource, nullptr, raw);
    if (!measured.complete) return DecodeResult::Rejected;
  }

  PixelBuffer image(largest);  // becomes the surface's pixels
  StageOutcome outcome = header.HasRunLengthStage() ? RunLengthStage<true>(pixelSource, image.data(), raw)
                                                    : DictionaryStage<true>(pixelSource, image.data(), raw);
  outcome.complete = outcome.complete && dictionary.complete;
  if (header.HasDeltaStage()) DeltaStage(image.data(), outcome.produced);

  image.resize(pixelBytes);  // rows are width x 3 bytes whatever the pixel size says
  surface.width = header.width;
  surface.height = header.height;
  surface.pixels = std::move(image);
  return outcome.complete ? DecodeResult::Complete : DecodeResult::Partial;
}

}  // namespace glomix
