#pragma once
// Decoded sound as the playback slots take it: signed 16-bit little-endian PCM bytes plus the
// wave format that describes them. Byte helpers shared by the decoders and encoders.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace glomix {

// The 16-byte wave format record: format tag 1 (PCM), channels, sample rate, bytes per second,
// block align, bits per sample.
struct WaveFormat {
  uint16_t FormatTag = 1;
  uint16_t Channels = 0;
  uint32_t SamplesPerSec = 0;
  uint32_t AvgBytesPerSec = 0;
  uint16_t BlockAlign = 0;
  uint16_t BitsPerSample = 16;

  static WaveFormat Pcm16(uint16_t channels, uint32_t rate) {
    return WaveFormat{1, channels, rate, rate * channels * 2u, uint16_t(channels * 2), 16};
  }
  bool operator==(const WaveFormat&) const = default;
};

struct DecodedSound {
  WaveFormat Format;
  std::vector<uint8_t> Pcm;  // 16-bit little-endian samples; channels interleaved
};

inline uint16_t ReadLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void WriteLe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void WriteLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// One 16-bit sample into little-endian PCM bytes.
inline void StoreSample(uint8_t* p, int16_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 2);
  } else {
    WriteLe16(p, uint16_t(v));
  }
}
inline int16_t LoadSample(const uint8_t* p) { return int16_t(ReadLe16(p)); }

// Sample `index` of little-endian PCM bytes (the caller keeps it inside the buffer).
inline int16_t SampleAt(std::span<const uint8_t> pcm, size_t index) { return LoadSample(&pcm[index * 2]); }

// 16-bit little-endian PCM bytes as samples; an odd trailing byte is left out.
inline std::vector<int16_t> PcmSamples(std::span<const uint8_t> pcm) {
  std::vector<int16_t> out(pcm.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = LoadSample(&pcm[i * 2]);
  return out;
}

}  // namespace glomix
