// Sound entries from arbitrary bytes: the effect codec, the music codec whole, in chunks and as a
// stream across its loop end, and Ogg Vorbis. Output may never outgrow what the bytes can produce.
//
// Every code path of the decoders is reached by small inputs, so each input is cut to a few
// kilobytes and the stream's segments are kept short: the target then runs thousands of inputs a
// second instead of decoding megabytes of PCM for each.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/ogg_decode.h"
#include "audio/wady.h"

namespace {

constexpr size_t kMaxInput = 4096;
// Frames per streaming segment when the stream is played (the header's own value is still given
// to Open, so its limits are checked as they are).
constexpr uint32_t kMaxFuzzSegmentFrames = 1024;

void Check(bool ok) {
  if (!ok) std::abort();
}

void DecodeWady(const std::vector<uint8_t>& entry) {
  const size_t size = entry.size();
  if (const auto effect = glomix::DecodeEffect(entry)) {
    // The header's length is cut back to what the codes give (128 samples a byte at most, per
    // channel) and a short silent tail.
    Check(effect->Pcm.size() <= 2 * 2 * 2 * (1 + 128 * size));
  }
  for (int32_t playOnce : {0, 2}) {
    if (const auto music = glomix::DecodeMusicWhole(entry, playOnce)) {
      Check(music->Pcm.size() <= 2 * size);
    }
  }
  // The same entry with short segments, for playing.
  std::vector<uint8_t> shortSegments = entry;
  if (shortSegments.size() >= glomix::kWadyHeaderSize) {
    uint32_t frames;
    std::memcpy(&frames, &shortSegments[8], 4);
    frames %= kMaxFuzzSegmentFrames + 1;
    std::memcpy(&shortSegments[8], &frames, 4);
  }
  for (bool fromAnimation : {false, true}) {
    glomix::MusicStream stream;
    if (stream.Open(entry, fromAnimation)) {
      Check(4 * stream.SegmentBytes() <= glomix::MusicStream::kMaxRingBytes);
    }
    if (!stream.Open(shortSegments, fromAnimation)) continue;
    const size_t segment = stream.SegmentBytes();
    Check(4 * segment <= glomix::MusicStream::kMaxRingBytes);
    std::vector<uint8_t> ring(4 * segment);
    int32_t playOnce = 1;
    stream.Start(ring, playOnce);
    for (int i = 0; i < 6; ++i) {
      stream.NextSegment(std::span(ring).subspan((i % 4) * segment, segment), playOnce);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size = std::min(size, kMaxInput);
  std::vector<uint8_t> entry(data, data + size);
  DecodeWady(entry);
  // The same bytes behind the mark, so every input reaches the codecs.
  if (size >= 4 && std::memcmp(data, "WADY", 4) != 0) {
    std::memcpy(entry.data(), "WADY", 4);
    DecodeWady(entry);
  }

  // The chunk decoder with its parameters from the first bytes.
  if (size >= 4) {
    const int channels = 1 + (data[0] & 1);
    const int scale = data[1];
    const size_t frames = data[2] * 16u + data[3];
    std::array<int16_t, 2> values{int16_t(data[0] << 8), int16_t(data[1] << 8)};
    std::vector<uint8_t> out(size_t(data[3]) * 8);
    const size_t decoded = glomix::DecodeMusicChunk(std::span(data + 4, size - 4), frames, channels,
                                                    scale, values, out, data[2] & 1);
    Check(decoded <= frames && decoded * channels <= size - 4 && decoded * channels * 2 <= out.size());
  }

  if (const auto ogg = glomix::DecodeOgg(std::span(data, size))) {
    Check(ogg->Format.Channels > 0);
  }
  return 0;
}
