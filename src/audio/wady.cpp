#include "audio/wady.h"

#include <algorithm>
#include <cstring>

namespace glomix {

namespace {

constexpr std::array<int16_t, 128> BuildMusicSteps() {
  constexpr int16_t positive[64] = {
      0,   2,   4,   6,   8,   10,  12,  15,  18,  21,  24,  28,  32,  36,  40,  44,
      49,  54,  59,  64,  70,  76,  82,  88,  95,  102, 109, 116, 124, 132, 140, 148,
      160, 170, 180, 190, 200, 210, 220, 230, 240, 255, 270, 285, 300, 320, 340, 360,
      380, 400, 425, 450, 475, 500, 525, 550, 580, 610, 650, 700, 750, 800, 900, 1000};
  std::array<int16_t, 128> steps{};
  for (int i = 0; i < 64; ++i) {
    steps[i] = positive[i];
    steps[64 + i] = int16_t(-positive[i]);
  }
  return steps;
}

constexpr std::array<int16_t, 64> BuildEffectSteps() {
  constexpr int16_t positive[32] = {0,    4,    8,    12,   19,   24,   30,   38,   47,   59,  74,
                                    92,   115,  144,  180,  225,  281,  352,  440,  550,  687, 859,
                                    1073, 1342, 1678, 2097, 2621, 3277, 4096, 5120, 6400, 8000};
  std::array<int16_t, 64> steps{};
  for (int i = 0; i < 32; ++i) {
    steps[i] = positive[i];
    steps[32 + i] = int16_t(-positive[i]);
  }
  return steps;
}

// Writes every `stride`-th sample of a PCM buffer, dropping what falls past its end.
class StridedWriter {
 public:
  static constexpr bool kWritesSamples = true;
  StridedWriter(std::span<uint8_t> pcm, size_t first, size_t stride)
      : pcm_(pcm), count_(pcm.size() / 2), pos_(first), stride_(stride) {}
  bool Full() const { return pos_ >= count_; }
  void Put(int16_t v) {
    if (pos_ < count_) StoreSample(&pcm_[pos_ * 2], v);
    pos_ += stride_;
  }

 private:
  std::span<uint8_t> pcm_;
  size_t count_, pos_, stride_;
};

// Counts the samples a block gives without decoding them.
class SampleCounter {
 public:
  static constexpr bool kWritesSamples = false;
  bool Full() const { return false; }
  void Put(int16_t) { ++count_; }
  void Skip(size_t n) { count_ += n; }
  size_t Count() const { return count_; }

 private:
  size_t count_ = 0;
};

// A level from a one-byte effect code with bit 6 of c set: the low 6 bits, signed, times 1024.
int16_t EffectLevel(int c) {
  int low = c & 63;
  if (low >= 32) low -= 64;
  return int16_t(low * 1024);
}

// One effect channel block at `offset`: 4 bytes not read, the code count, the first sample, codes.
// `out` is a StridedWriter, or a SampleCounter to learn how long the block really is.
template <typename Output>
void DecodeEffectBlock(std::span<const uint8_t> entry, size_t offset, Output& out) {
  if (offset > entry.size() || entry.size() - offset < 10) return;
  const uint32_t codeCount = ReadLe32(&entry[offset + 4]);
  int16_t v = int16_t(ReadLe16(&entry[offset + 8]));
  out.Put(v);
  size_t p = offset + 10;
  // The last 300 codes decode from 0.
  const int64_t resetAt = int64_t(codeCount) - 300;
  for (uint32_t i = 0; i < codeCount && p < entry.size() && !out.Full(); ++i) {
    if (int64_t(i) == resetAt) v = 0;
    const uint8_t b0 = entry[p++];
    if (b0 & 1) {
      const int c = b0 >> 1;
      v = (c & 64) ? EffectLevel(c) : int16_t(v + kEffectSteps[c]);
      out.Put(v);
      continue;
    }
    if (p >= entry.size()) break;  // the second byte of a ramp is missing
    const uint16_t w = uint16_t(b0 | entry[p++] << 8);
    const int n = kRampLengths[(b0 >> 1) & 7];
    const int16_t target = int16_t(w & 0xFFF0);
    if constexpr (Output::kWritesSamples) {
      int16_t ramp[256];
      EffectRamp(v, target, n, ramp);
      for (int k = 0; k < n; ++k) out.Put(ramp[k]);
    } else {
      out.Skip(size_t(n));
    }
    v = target;
  }
}

struct MusicCodeTable {
  // v = (v & keep[b]) + add[b]: a scaled step below 0x80, an absolute level from 0x80.
  std::array<uint16_t, 256> keep;
  std::array<uint16_t, 256> add;
};

MusicCodeTable BuildMusicCodeTable(int scale) {
  MusicCodeTable table;
  for (int b = 0; b < 128; ++b) {
    table.keep[b] = 0xFFFF;
    table.add[b] = uint16_t(scale * kMusicSteps[b]);
  }
  for (int b = 128; b < 256; ++b) {
    table.keep[b] = 0;
    table.add[b] = uint16_t((b & 0x7F) << 9);
  }
  return table;
}

// Decodes `frames` frames (the caller has checked both buffers hold them).
void DecodeMusicFrames(const MusicCodeTable& table, const uint8_t* in, size_t frames, int channels,
                       std::array<int16_t, 2>& values, uint8_t* out, bool silent) {
  uint16_t v0 = uint16_t(values[0]), v1 = uint16_t(values[1]);
  if (channels == 1) {
    for (size_t i = 0; i < frames; ++i) {
      const uint8_t b = in[i];
      v0 = uint16_t((v0 & table.keep[b]) + table.add[b]);
      StoreSample(out + i * 2, silent ? int16_t(0) : int16_t(v0));
    }
  } else {
    for (size_t i = 0; i < frames; ++i) {
      const uint8_t b0 = in[2 * i], b1 = in[2 * i + 1];
      v0 = uint16_t((v0 & table.keep[b0]) + table.add[b0]);
      v1 = uint16_t((v1 & table.keep[b1]) + table.add[b1]);
      StoreSample(out + i * 4, silent ? int16_t(0) : int16_t(v0));
      StoreSample(out + i * 4 + 2, silent ? int16_t(0) : int16_t(v1));
    }
  }
  values = {int16_t(v0), int16_t(v1)};
}

}  // namespace

const std::array<int16_t, 128> kMusicSteps = BuildMusicSteps();
const std::array<int16_t, 64> kEffectSteps = BuildEffectSteps();
const std::array<int, 8> kRampLengths = {3, 4, 5, 6, 8, 16, 32, 256};

void EffectRamp(int16_t from, int16_t target, int n, int16_t* out) {
  const float step = float(int(target) - int(from)) / float(n);
  float f = float(from);
  for (int k = 0; k < n; ++k) {
    f = f + step;
    out[k] = int16_t(int32_t(f));
  }
}

bool ReadWadyHeader(std::span<const uint8_t> entry, WadyHeader* header) {
  if (entry.size() < kWadyHeaderSize || std::memcmp(entry.data(), "WADY", 4) != 0) return false;
  const uint8_t* p = entry.data();
  WadyHeader h;
  h.StepScale = p[5];
  h.Channels = ReadLe16(p + 6);
  h.SegmentFrames = ReadLe32(p + 8);
  h.EncodedLength = ReadLe32(p + 12);
  h.Frames = ReadLe32(p + 16);
  h.DecodedLength = ReadLe32(p + 20);
  h.LoopStart = ReadLe32(p + 24);
  h.LoopValues = {int16_t(ReadLe16(p + 28)), int16_t(ReadLe16(p + 30))};
  h.Format.FormatTag = ReadLe16(p + 32);
  h.Format.Channels = ReadLe16(p + 34);
  h.Format.SamplesPerSec = ReadLe32(p + 36);
  h.Format.AvgBytesPerSec = ReadLe32(p + 40);
  h.Format.BlockAlign = ReadLe16(p + 44);
  h.Format.BitsPerSample = ReadLe16(p + 46);
  *header = h;
  return true;
}

void WriteWadyHeader(const WadyHeader& h, uint8_t* p) {
  std::memset(p, 0, kWadyHeaderSize);
  std::memcpy(p, "WADY", 4);
  p[5] = h.StepScale;
  WriteLe16(p + 6, h.Channels);
  WriteLe32(p + 8, h.SegmentFrames);
  WriteLe32(p + 12, h.EncodedLength);
  WriteLe32(p + 16, h.Frames);
  WriteLe32(p + 20, h.DecodedLength);
  WriteLe32(p + 24, h.LoopStart);
  WriteLe16(p + 28, uint16_t(h.LoopValues[0]));
  WriteLe16(p + 30, uint16_t(h.LoopValues[1]));
  WriteLe16(p + 32, h.Format.FormatTag);
  WriteLe16(p + 34, h.Format.Channels);
  WriteLe32(p + 36, h.Format.SamplesPerSec);
  WriteLe32(p + 40, h.Format.AvgBytesPerSec);
  WriteLe16(p + 44, h.Format.BlockAlign);
  WriteLe16(p + 46, h.Format.BitsPerSample);
}

std::optional<DecodedSound> DecodeEffect(std::span<const uint8_t> entry) {
  WadyHeader header;
  if (!ReadWadyHeader(entry, &header)) return std::nullopt;
  const int channels = header.Format.Channels;
  if (channels != 1 && channels != 2) return std::nullopt;

  // The decoded length comes from the header. A counting pass over the codes (cheap: no ramp is
  // computed) says how many samples the blocks really hold; a header claiming more than those
  // plus a short silent tail is damaged and is cut back rather than allocated.
  const size_t firstBlock = channels == 1 ? kWadyHeaderSize : kWadyHeaderSize + 4;
  const uint64_t secondBlock =
      entry.size() >= kWadyHeaderSize + 4 ? kWadyHeaderSize + 8 + uint64_t(ReadLe32(&entry[kWadyHeaderSize])) : 0;
  SampleCounter first, second;
  DecodeEffectBlock(entry, firstBlock, first);
  if (channels == 2 && secondBlock < entry.size()) DecodeEffectBlock(entry, size_t(secondBlock), second);
  const uint64_t producedBytes = uint64_t(channels) * std::max(first.Count(), second.Count()) * 2;
  DecodedSound sound;
  sound.Format = header.Format;
  const uint64_t tail = std::min<uint64_t>(producedBytes, kEffectSilentTailBytes);
  sound.Pcm.assign(size_t(std::min<uint64_t>(header.DecodedLength, producedBytes + tail)), 0);

  if (channels == 1) {
    StridedWriter out(sound.Pcm, 0, 1);
    DecodeEffectBlock(entry, kWadyHeaderSize, out);
  } else {
    // Two channels: the first block's length L at 48, its block at 52, the second at 56 + L.
    if (entry.size() >= kWadyHeaderSize + 4) {
      StridedWriter left(sound.Pcm, 0, 2);
      DecodeEffectBlock(entry, firstBlock, left);
      StridedWriter right(sound.Pcm, 1, 2);
      if (secondBlock < entry.size()) DecodeEffectBlock(entry, size_t(secondBlock), right);
    }
  }
  return sound;
}

std::optional<DecodedSound> DecodeMusicWhole(std::span<const uint8_t> entry, int32_t playOnce) {
  WadyHeader header;
  if (!ReadWadyHeader(entry, &header)) return std::nullopt;
  const int channels = header.Channels;
  if (channels != 1 && channels != 2) return std::nullopt;

  // One encoded byte per sample: the output is never longer than twice the encoded bytes present.
  const std::span<const uint8_t> encoded = entry.subspan(kWadyHeaderSize);
  DecodedSound sound;
  sound.Format = header.Format;
  sound.Pcm.assign(size_t(std::min<uint64_t>(header.DecodedLength, uint64_t(encoded.size()) * 2)), 0);
  std::array<int16_t, 2> values{};
  DecodeMusicChunk(encoded, header.Frames, channels, header.StepScale, values, sound.Pcm,
                   playOnce >= 2);
  return sound;
}

size_t DecodeMusicChunk(std::span<const uint8_t> encoded, size_t frames, int channels, int scale,
                        std::array<int16_t, 2>& channelValues, std::span<uint8_t> output,
                        bool silent) {
  if (channels != 1 && channels != 2) return 0;
  frames = std::min({frames, encoded.size() / channels, output.size() / (2 * channels)});
  if (frames == 0) return 0;
  const MusicCodeTable table = BuildMusicCodeTable(scale);
  DecodeMusicFrames(table, encoded.data(), frames, channels, channelValues, output.data(), silent);
  return frames;
}

bool MusicStream::Open(std::vector<uint8_t> entry, bool fromAnimationFile) {
  entry_.clear();
  WadyHeader header;
  if (!ReadWadyHeader(entry, &header)) return false;
  if (header.Channels != 1 && header.Channels != 2) return false;
  const uint64_t segmentBytes = uint64_t(header.SegmentFrames) * 2 * header.Channels;
  if (segmentBytes == 0 || 4 * segmentBytes > kMaxRingBytes) return false;

  entry_ = std::move(entry);
  header_ = header;
  fromAnimationFile_ = fromAnimationFile;
  segmentBytes_ = size_t(segmentBytes);
  halfSegment_ = segmentBytes_ / 2;
  end_ = size_t(std::min<uint64_t>(header.EncodedLength, entry_.size() - kWadyHeaderSize));
  readPos_ = 0;
  values_ = {0, 0};
  return true;
}

void MusicStream::Start(std::span<uint8_t> ring, int32_t& playOnce) {
  readPos_ = 0;
  values_ = {0, 0};
  Fill(ring, 4 * halfSegment_, header_.Channels, playOnce);
}

void MusicStream::NextSegment(std::span<uint8_t> segment, int32_t& playOnce) {
  // Around the loop end the animation file's stream counts each part's frames as bytes / 2.
  const bool loopCase = readPos_ >= end_ || end_ - readPos_ < halfSegment_;
  const int framesDivisor = loopCase && fromAnimationFile_ ? 2 : header_.Channels;
  Fill(segment, halfSegment_, framesDivisor, playOnce);
}

void MusicStream::Fill(std::span<uint8_t> out, size_t bytes, int framesDivisor, int32_t& playOnce) {
  const int channels = header_.Channels;
  const size_t outSamples = out.size() / 2;
  size_t outSample = 0;
  const MusicCodeTable table = BuildMusicCodeTable(header_.StepScale);
  while (bytes > 0) {
    if (readPos_ >= end_) {
      if (header_.LoopStart >= end_) {
        // Nothing to loop over (a damaged loop start or no data): the rest is silence.
        const size_t from = std::min(outSample, outSamples);
        const size_t to = std::min(outSample + bytes, outSamples);
        std::fill(out.begin() + from * 2, out.begin() + to * 2, uint8_t(0));
        return;
      }
      // The loop end: continue from the loop start with the values stored for it. A track set
      // to play once (S057 = 1) is silent from here on.
      readPos_ = header_.LoopStart;
      values_ = header_.LoopValues;
      if (playOnce == 1) playOnce = 2;
    }
    const size_t take = std::min(bytes, end_ - readPos_);
    size_t frames = take / framesDivisor;
    if (outSample < outSamples) {
      frames = std::min(frames, (outSamples - outSample) / channels);
      DecodeMusicFrames(table, &entry_[kWadyHeaderSize + readPos_], frames, channels, values_,
                        &out[outSample * 2], playOnce >= 2);
    }
    readPos_ += take;
    outSample += take;
    bytes -= take;
  }
}

}  // namespace glomix
