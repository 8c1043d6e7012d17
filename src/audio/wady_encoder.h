#pragma once
// Encoders for WADY entries, the inverse of the decoders in wady.h. Both pick, sample by sample,
// the code whose decoded value is nearest to the source (the effect encoder also takes a ramp
// when it is at least as close over its span); the music encoder tries step scales and keeps the
// one with the least error.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace glomix {

// `interleaved`: 16-bit samples, channels interleaved; `channels` 1 or 2.
std::vector<uint8_t> EncodeEffectWady(std::span<const int16_t> interleaved, int channels, uint32_t rate);

struct MusicEncodeOptions {
  int64_t LoopFrame = -1;  // frame the stream loops back to; -1 loops to the start
  int Scale = 0;           // step scale 1..255; 0 searches for the best
};

// False with `error` when the channels, the loop frame or the stream's segment size (sample rate
// x channels at most 88200, one second of 44.1 kHz stereo) do not fit.
bool EncodeMusicWady(std::span<const int16_t> interleaved, int channels, uint32_t rate,
                     const MusicEncodeOptions& options, std::vector<uint8_t>* entry,
                     std::string* error);

// Sum of squared errors of the music codec over `interleaved` with step scale `scale`, both
// channel values starting at 0 (what the scale search compares).
double MusicCodecError(std::span<const int16_t> interleaved, int channels, int scale);

}  // namespace glomix
