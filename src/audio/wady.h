#pragma once
// WADY, the engine's own compressed sound format: a 48-byte header and one of two sample codecs.
// The effect codec (sound effects) mixes one-byte step and level codes with two-byte linear ramps;
// the music codec (music tracks, animation sounds) is one byte per sample, a scaled step or an
// absolute level. Music is streamed half a segment at a time and loops back to a point given in
// the header.
//
// Entries are outside data: every field is checked against the bytes that are really there, and a
// damaged entry is decoded as far as it is well-formed (never read or written out of bounds).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/pcm_sound.h"

namespace glomix {

constexpr size_t kWadyHeaderSize = 48;

// Step tables. Entry 64 + i (music) and 32 + i (effect) are minus entry i.
extern const std::array<int16_t, 128> kMusicSteps;
extern const std::array<int16_t, 64> kEffectSteps;
// Samples produced by a two-byte effect code, by bits 1-3 of its first byte.
extern const std::array<int, 8> kRampLengths;

// The samples of a two-byte effect code: `n` steps from `from` towards `target`, run in 32-bit
// floats (each step stored as a float, each sample truncated towards zero).
void EffectRamp(int16_t from, int16_t target, int n, int16_t* out);

struct WadyHeader {
  uint8_t StepScale = 0;       // offset 5, music codec
  uint16_t Channels = 0;       // offset 6, music codec (the effect codec uses Format.Channels)
  uint32_t SegmentFrames = 0;  // offset 8, frames per streaming segment (the sample rate)
  uint32_t EncodedLength = 0;  // offset 12, encoded bytes after the header; the loop end
  uint32_t Frames = 0;         // offset 16
  uint32_t DecodedLength = 0;  // offset 20, PCM bytes of a whole decode
  uint32_t LoopStart = 0;      // offset 24, byte offset into the encoded data
  std::array<int16_t, 2> LoopValues{};  // offsets 28, 30: channel values at the loop start
  WaveFormat Format;           // offset 32
};

// False when the bytes do not begin with "WADY" or are shorter than the header.
bool ReadWadyHeader(std::span<const uint8_t> entry, WadyHeader* header);
// Writes the 48 header bytes (mark included) to `out`.
void WriteWadyHeader(const WadyHeader& header, uint8_t* out);

// A header may round an effect's decoded length up; silence past the last coded sample is kept up
// to the length of the sound itself and at most this much, a longer claim is cut back.
constexpr size_t kEffectSilentTailBytes = 65536;

// Effect codec. Nothing when the entry lacks the mark or its channel count is not 1 or 2.
std::optional<DecodedSound> DecodeEffect(std::span<const uint8_t> entry);

// Music codec over a whole entry (animation sounds), both channel values starting at 0.
// `playOnce` is system variable S057: at 2 or more the codec outputs silence.
std::optional<DecodedSound> DecodeMusicWhole(std::span<const uint8_t> entry, int32_t playOnce = 0);

// Music codec over a run of encoded bytes, continuing from and updating `channelValues`. Decodes
// min(frames, what `encoded` holds, what `output` holds) frames into `output` (16-bit
// little-endian PCM) and returns that frame count. `silent` writes zeros but still follows the
// codes (play-once after the loop).
size_t DecodeMusicChunk(std::span<const uint8_t> encoded, size_t frames, int channels, int scale,
                        std::array<int16_t, 2>& channelValues, std::span<uint8_t> output,
                        bool silent = false);

// The streamed decode of a music entry: four segments at the start, then half a segment of
// encoded data (one segment of PCM) per call, looping from the end of the encoded data back to the
// loop start with the stored channel values.
class MusicStream {
 public:
  // The stream's work memory holds four segments of one second of 44.1 kHz stereo.
  static constexpr size_t kMaxRingBytes = 705600;

  // Takes the entry's bytes. False (nothing to play) without the mark, with a channel count other
  // than 1 or 2, with no frames per segment, or with segments larger than the work memory.
  // `fromAnimationFile`: the animation file's stream counts the frames of the two parts around
  // the loop point as bytes / 2 whatever the channel count.
  bool Open(std::vector<uint8_t> entry, bool fromAnimationFile = false);

  const WadyHeader& Header() const { return header_; }
  size_t SegmentBytes() const { return segmentBytes_; }
  // Read position in the encoded data.
  size_t ReadPosition() const { return readPos_; }
  const std::array<int16_t, 2>& ChannelValues() const { return values_; }

  // Decodes the first four segments into `ring` (at least 4 x SegmentBytes() bytes).
  // `playOnce` is S057: 1 becomes 2 when the stream passes the loop end.
  void Start(std::span<uint8_t> ring, int32_t& playOnce);
  // Decodes the next segment into `segment` (at least SegmentBytes() bytes).
  void NextSegment(std::span<uint8_t> segment, int32_t& playOnce);

 private:
  // Decodes `bytes` encoded bytes from the read position into `out`, wrapping at the loop end;
  // each part decodes its bytes / `framesDivisor` frames at the sample where its bytes begin.
  void Fill(std::span<uint8_t> out, size_t bytes, int framesDivisor, int32_t& playOnce);

  std::vector<uint8_t> entry_;
  WadyHeader header_;
  bool fromAnimationFile_ = false;
  size_t segmentBytes_ = 0;
  size_t halfSegment_ = 0;  // encoded bytes per segment
  size_t end_ = 0;          // loop end, within the encoded bytes present
  size_t readPos_ = 0;
  std::array<int16_t, 2> values_{};
};

}  // namespace glomix
