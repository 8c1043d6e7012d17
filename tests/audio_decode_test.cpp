// WADY effect and music codecs, the music stream and its loop, Ogg Vorbis from memory.
#include <gtest/gtest.h>

#include <numeric>

#include "audio/ogg_decode.h"
#include "audio/wady.h"
#include "audio_test_util.h"

namespace glomix {
namespace {

using testing::Bytes;
using testing::EffectBlock;
using testing::RawWady;
using testing::Samples;

std::vector<int16_t> DecodeEffectSamples(const Bytes& entry) {
  const auto sound = DecodeEffect(entry);
  EXPECT_TRUE(sound.has_value());
  return sound ? Samples(sound->Pcm) : std::vector<int16_t>{};
}

// A mono effect entry of `codes` after `first`, decoded length covering `samples` samples.
Bytes MonoEffect(int16_t first, const Bytes& codes, uint32_t codeCount, size_t samples) {
  RawWady raw;
  raw.decodedLength = uint32_t(samples * 2);
  return raw.Build(EffectBlock(first, codeCount, codes));
}

// ---- Effect codec ----------------------------------------------------------------------------

TEST(EffectCodec, StepTableThroughOneByteCodes) {
  // Each step code after a reset code (0x81: level 0) outputs that step from 0.
  const int positive[32] = {0,    4,    8,    12,   19,   24,   30,   38,   47,   59,  74,
                            92,   115,  144,  180,  225,  281,  352,  440,  550,  687, 859,
                            1073, 1342, 1678, 2097, 2621, 3277, 4096, 5120, 6400, 8000};
  Bytes codes;
  for (int c = 0; c < 64; ++c) {
    codes.push_back(0x81);
    codes.push_back(uint8_t(c << 1 | 1));
  }
  const auto out = DecodeEffectSamples(MonoEffect(0, codes, 128, 129));
  ASSERT_EQ(out.size(), 129u);
  for (int c = 0; c < 64; ++c) {
    const int expected = c < 32 ? positive[c] : -positive[c - 32];
    EXPECT_EQ(out[2 + 2 * c], expected) << "step code " << c;
  }
}

TEST(EffectCodec, OneByteCodesAndLevels) {
  struct Case {
    int16_t from;
    uint8_t code;
    int16_t expected;
  } cases[] = {
      {500, 0x81, 0},        // c = 64: level 0
      {500, 0xFF, -1024},    // c = 127: level -1
      {500, 0x03, 504},      // c = 1: +4
      {500, 0xC1, -32768},   // c = 96: level -32
      {500, 0xBF, 31744},    // c = 95: level 31
      {500, 0x41, 500 - 0},  // c = 32: minus step 0
      {500, 0x43, 496},      // c = 33: -4
      {32000, 0x3F, -25536}, // c = 31: +8000 wraps, nothing is clamped
      {-32000, 0x7F, 25536}, // c = 63: -8000 wraps
  };
  for (const Case& c : cases) {
    const auto out = DecodeEffectSamples(MonoEffect(c.from, {c.code}, 1, 2));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], c.from);
    EXPECT_EQ(out[1], c.expected) << "code 0x" << std::hex << int(c.code);
  }
}

TEST(EffectCodec, RampsRunInSinglePrecisionAndEndOnTheTarget) {
  // 0x10 0x20: ramp length index 0 (3 samples), target 0x2010.
  auto out = DecodeEffectSamples(MonoEffect(1000, {0x10, 0x20, 0x01}, 2, 5));
  EXPECT_EQ(out, (std::vector<int16_t>{1000, 3402, 5805, 8208, 8208}));

  // 0x26 0xF0: index 3 (6 samples) to -4064. Single-precision steps truncate the last sample to
  // -4063 (exact arithmetic would give -4064); the next code then starts from the target itself.
  out = DecodeEffectSamples(MonoEffect(-3000, {0x26, 0xF0, 0x01}, 2, 8));
  EXPECT_EQ(out, (std::vector<int16_t>{-3000, -3177, -3354, -3531, -3709, -3886, -4063, -4064}));

  // Every ramp length, from the index in bits 1-3.
  const int lengths[8] = {3, 4, 5, 6, 8, 16, 32, 256};
  for (int index = 0; index < 8; ++index) {
    const Bytes entry = MonoEffect(0, {uint8_t(index << 1), 0x10, 0x01}, 2, 600);
    const auto sound = DecodeEffectSamples(entry);
    // The ramp to 4096 is followed by one code: 4096 + 0 at sample 1 + length.
    EXPECT_EQ(sound[lengths[index]], 4096) << index;
    EXPECT_EQ(sound[lengths[index] + 1], 4096) << index;
    EXPECT_EQ(sound[lengths[index] + 2], 0) << index;  // past the codes: zero fill
  }
}

TEST(EffectCodec, LastThreeHundredCodesDecodeFromZero) {
  const Bytes codes(1000, 0x03);  // +4 each
  const auto out = DecodeEffectSamples(MonoEffect(100, codes, 1000, 1001));
  EXPECT_EQ(out[700], 100 + 700 * 4);  // code 699
  EXPECT_EQ(out[701], 4);              // code 700 starts from 0
  EXPECT_EQ(out[1000], 300 * 4);
  // Fewer than 300 codes: no reset.
  const auto shortOut = DecodeEffectSamples(MonoEffect(100, Bytes(299, 0x03), 299, 300));
  EXPECT_EQ(shortOut[299], 100 + 299 * 4);
}

TEST(EffectCodec, StereoBlocksInterleaveAndTheSecondIsFoundThroughTheLength) {
  const Bytes left = EffectBlock(10, 2, {0x03, 0x05});   // 10, 14, 22
  const Bytes right = EffectBlock(-10, 2, {0x43, 0x45}); // -10, -14, -22
  Bytes data;
  testing::Put32(data, 0, uint32_t(left.size() + 3 - 4));  // 3 bytes of padding after the block
  data.insert(data.end(), left.begin(), left.end());
  data.insert(data.end(), {0xEE, 0xEE, 0xEE});
  data.insert(data.end(), right.begin(), right.end());
  RawWady raw;
  raw.formatChannels = 2;
  raw.channels = 0;  // the effect codec takes its channels from the wave format
  raw.decodedLength = 6 * 2;
  const auto sound = DecodeEffect(raw.Build(data));
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->Format.Channels, 2);
  EXPECT_EQ(sound->Format.SamplesPerSec, 22050u);
  EXPECT_EQ(Samples(sound->Pcm), (std::vector<int16_t>{10, -10, 14, -14, 22, -22}));
}

TEST(EffectCodec, OutputLengthIsTheHeadersDecodedLength) {
  const Bytes codes = {0x03, 0x03, 0x03, 0x03};
  // Shorter than the codes produce: the rest is dropped, never written past the buffer.
  auto out = DecodeEffectSamples(MonoEffect(0, codes, 4, 2));
  EXPECT_EQ(out, (std::vector<int16_t>{0, 4}));
  // Longer: the remainder stays silent.
  out = DecodeEffectSamples(MonoEffect(0, codes, 4, 8));
  EXPECT_EQ(out, (std::vector<int16_t>{0, 4, 8, 12, 16, 0, 0, 0}));
}

TEST(EffectCodec, RejectsEntriesWithoutTheMarkOrWithOddChannels) {
  Bytes entry = MonoEffect(0, {0x03}, 1, 2);
  entry[0] = 'X';
  EXPECT_FALSE(DecodeEffect(entry));
  EXPECT_FALSE(DecodeEffect(Bytes{'W', 'A', 'D', 'Y'}));
  for (uint16_t channels : {0, 3, 0xFFFF}) {
    RawWady raw;
    raw.formatChannels = channels;
    raw.decodedLength = 4;
    EXPECT_FALSE(DecodeEffect(raw.Build(EffectBlock(0, 1, {0x03})))) << channels;
  }
}

// ---- Damaged effect entries ------------------------------------------------------------------

// Each channel holds the full decode's first samples followed only by zeros: a damaged entry is
// decoded as far as it is well-formed.
void ExpectPrefixThenSilence(const std::vector<int16_t>& got, const std::vector<int16_t>& full,
                             int channels, size_t cut) {
  for (int c = 0; c < channels; ++c) {
    size_t i = c;
    while (i < got.size() && i < full.size() && got[i] == full[i]) i += channels;
    for (; i < got.size(); i += channels) ASSERT_EQ(got[i], 0) << "cut at " << cut << ", sample " << i;
  }
}

TEST(EffectCodecDamage, TruncatedAtEveryLength) {
  // Mono and stereo entries with step, level and ramp codes and more than 300 codes.
  Bytes codes;
  for (int i = 0; i < 320; ++i) codes.push_back(i % 7 == 0 ? uint8_t(0x14) : uint8_t(0x05 + 2 * (i % 9)));
  for (int i = 0; i < 320; i += 7) codes.insert(codes.begin() + i + 1, 0x30);  // ramp second bytes
  const uint32_t codeCount = 320;
  const Bytes mono = MonoEffect(-200, codes, codeCount, 2000);

  const Bytes block = EffectBlock(300, codeCount, codes);
  Bytes data;
  testing::Put32(data, 0, uint32_t(block.size() - 4));
  data.insert(data.end(), block.begin(), block.end());
  data.insert(data.end(), block.begin(), block.end());
  RawWady raw;
  raw.formatChannels = 2;
  raw.decodedLength = 8000;
  const Bytes stereo = raw.Build(data);

  for (const Bytes* entry : {&mono, &stereo}) {
    const int channels = entry == &mono ? 1 : 2;
    const auto full = DecodeEffectSamples(*entry);
    for (size_t cut = 0; cut < entry->size(); ++cut) {
      const Bytes part(entry->begin(), entry->begin() + cut);
      const auto sound = DecodeEffect(part);
      if (cut < 48) {
        EXPECT_FALSE(sound) << cut;
        continue;
      }
      ASSERT_TRUE(sound);
      ASSERT_LE(sound->Pcm.size(), entry->size() * 256);
      ExpectPrefixThenSilence(Samples(sound->Pcm), full, channels, cut);
    }
  }
}

TEST(EffectCodecDamage, BogusHeaderValuesStayBounded) {
  // A decoded length of 4 GB, a code count of 4 billion and a stereo length pointing far away.
  RawWady raw;
  raw.decodedLength = 0xFFFFFFFF;
  const Bytes hugeLength = raw.Build(EffectBlock(5, 0xFFFFFFFF, {0x03, 0x03}));
  const auto sound = DecodeEffect(hugeLength);
  ASSERT_TRUE(sound);
  EXPECT_LE(sound->Pcm.size(), hugeLength.size() * 256);
  const auto out = Samples(sound->Pcm);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[2], 13);

  Bytes data;
  testing::Put32(data, 0, 0xFFFFFFF0);
  const Bytes block = EffectBlock(7, 1, {0x03});
  data.insert(data.end(), block.begin(), block.end());
  raw.formatChannels = 2;
  raw.decodedLength = 8;
  const auto stereo = DecodeEffect(raw.Build(data));
  ASSERT_TRUE(stereo);
  EXPECT_EQ(Samples(stereo->Pcm), (std::vector<int16_t>{7, 0, 11, 0}));
}

// ---- Music codec -----------------------------------------------------------------------------

TEST(MusicCodec, StepTableScaleAndLevels) {
  const int positive[64] = {0,   2,   4,   6,   8,   10,  12,  15,  18,  21,  24,  28,  32,
                            36,  40,  44,  49,  54,  59,  64,  70,  76,  82,  88,  95,  102,
                            109, 116, 124, 132, 140, 148, 160, 170, 180, 190, 200, 210, 220,
                            230, 240, 255, 270, 285, 300, 320, 340, 360, 380, 400, 425, 450,
                            475, 500, 525, 550, 580, 610, 650, 700, 750, 800, 900, 1000};
  for (int scale : {1, 2, 7}) {
    Bytes encoded;
    for (int b = 0; b < 128; ++b) encoded.insert(encoded.end(), {0x80, uint8_t(b)});
    std::array<int16_t, 2> values{};
    Bytes pcm(encoded.size() * 2);
    ASSERT_EQ(DecodeMusicChunk(encoded, encoded.size(), 1, scale, values, pcm), encoded.size());
    const auto out = Samples(pcm);
    for (int b = 0; b < 128; ++b) {
      const int step = b < 64 ? positive[b] : -positive[b - 64];
      EXPECT_EQ(out[2 * b], 0);
      EXPECT_EQ(out[2 * b + 1], scale * step) << "scale " << scale << " byte " << b;
    }
  }
  // Levels: 0x80..0xBF give 0..32256, 0xC0..0xFF give -32768..-512.
  Bytes levels;
  for (int b = 0x80; b <= 0xFF; ++b) levels.push_back(uint8_t(b));
  std::array<int16_t, 2> values{};
  Bytes pcm(levels.size() * 2);
  DecodeMusicChunk(levels, levels.size(), 1, 1, values, pcm);
  const auto out = Samples(pcm);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(out[i], int16_t(i < 64 ? i * 512 : (i - 128) * 512)) << i;
}

TEST(MusicCodec, ScaleTwoEdgeCasesWrapAndSilence) {
  std::array<int16_t, 2> values{};
  Bytes pcm(8);
  DecodeMusicChunk(Bytes{0x05, 0x45, 0x45, 0xC0}, 4, 1, 2, values, pcm);
  EXPECT_EQ(Samples(pcm), (std::vector<int16_t>{20, 0, -20, -32768}));
  EXPECT_EQ(values[0], -32768);

  // Sums wrap: 32000 + 255 x 1000 = 287000, which is 24856 in 16 bits.
  values = {32000, 0};
  DecodeMusicChunk(Bytes{0x3F}, 1, 1, 255, values, pcm);
  EXPECT_EQ(values[0], int16_t(287000 - 262144));

  // Silent (play-once after the loop): zeros out, but the values follow the codes.
  values = {0, 0};
  Bytes silentPcm(4, 0xAA);
  DecodeMusicChunk(Bytes{0x05, 0x05}, 2, 1, 2, values, silentPcm, /*silent=*/true);
  EXPECT_EQ(Samples(silentPcm), (std::vector<int16_t>{0, 0}));
  EXPECT_EQ(values[0], 40);
}

TEST(MusicCodec, StereoBytesAlternateWithTheirOwnValues) {
  std::array<int16_t, 2> values{100, -100};
  Bytes pcm(12);
  const size_t frames = DecodeMusicChunk(Bytes{0x01, 0x41, 0x02, 0x42, 0x90, 0xF0}, 3, 2, 1, values, pcm);
  EXPECT_EQ(frames, 3u);
  EXPECT_EQ(Samples(pcm), (std::vector<int16_t>{102, -102, 106, -106, 8192, -8192}));
  EXPECT_EQ(values, (std::array<int16_t, 2>{8192, -8192}));
}

TEST(MusicCodec, ChunkStopsAtTheShorterOfInputAndOutput) {
  std::array<int16_t, 2> values{};
  Bytes pcm(6, 0x77);
  EXPECT_EQ(DecodeMusicChunk(Bytes{1, 1, 1, 1, 1}, 100, 2, 1, values, pcm), 1u);  // room for 1 frame
  EXPECT_EQ(pcm[4], 0x77);
  Bytes big(100);
  EXPECT_EQ(DecodeMusicChunk(Bytes{1, 1, 1}, 100, 1, 1, values, big), 3u);
  EXPECT_EQ(DecodeMusicChunk(Bytes{1, 1, 1}, 100, 3, 1, values, big), 0u);  // no such layout
}

// A music entry whose encoded bytes are `data`.
Bytes MusicEntry(const Bytes& data, uint16_t channels, uint8_t scale, uint32_t segmentFrames,
                 uint32_t loopStart, int16_t loop0, int16_t loop1) {
  RawWady raw;
  raw.scale = scale;
  raw.channels = channels;
  raw.formatChannels = channels;
  raw.segmentFrames = segmentFrames;
  raw.encodedLength = uint32_t(data.size());
  raw.frames = uint32_t(data.size() / channels);
  raw.decodedLength = uint32_t(data.size() * 2);
  raw.loopStart = loopStart;
  raw.loop0 = loop0;
  raw.loop1 = loop1;
  return raw.Build(data);
}

Bytes PseudoRandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(random() % 100 < 90 ? random() % 128 : 128 + random() % 128);
  return b;
}

TEST(MusicCodec, WholeDecodeEqualsChunksInAnySplit) {
  const Bytes data = PseudoRandomBytes(2 * 997, 1);
  const Bytes entry = MusicEntry(data, 2, 3, 100, 0, 0, 0);
  const auto whole = DecodeMusicWhole(entry);
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->Pcm.size(), data.size() * 2);
  for (uint32_t seed = 0; seed < 5; ++seed) {
    std::mt19937 random(seed);
    std::array<int16_t, 2> values{};
    Bytes pcm(data.size() * 2);
    size_t frame = 0;
    while (frame < 997) {
      const size_t n = std::min<size_t>(997 - frame, 1 + random() % 50);
      DecodeMusicChunk(std::span(data).subspan(frame * 2), n, 2, 3, values,
                       std::span(pcm).subspan(frame * 4), false);
      frame += n;
    }
    EXPECT_EQ(pcm, whole->Pcm) << seed;
  }
  // Play-once at 2 silences the whole decode too.
  const auto silent = DecodeMusicWhole(entry, 2);
  EXPECT_TRUE(std::all_of(silent->Pcm.begin(), silent->Pcm.end(), [](uint8_t b) { return b == 0; }));
}

TEST(MusicCodec, WholeDecodeUsesHeaderFramesAndLengthWithinTheData) {
  const Bytes data = {0x05, 0x05, 0x05, 0x05, 0x05};
  RawWady raw;
  raw.scale = 1;
  raw.channels = 1;
  raw.frames = 3;                // the last two bytes are not decoded
  raw.decodedLength = 5 * 2;     // beyond the frames: silence
  auto out = Samples(DecodeMusicWhole(raw.Build(data))->Pcm);
  EXPECT_EQ(out, (std::vector<int16_t>{10, 20, 30, 0, 0}));
  // Damage: counts far beyond the data are cut to what the bytes can produce.
  raw.frames = 0xFFFFFFFF;
  raw.decodedLength = 0xFFFFFFFF;
  out = Samples(DecodeMusicWhole(raw.Build(data))->Pcm);
  EXPECT_EQ(out, (std::vector<int16_t>{10, 20, 30, 40, 50}));
  raw.channels = 3;
  EXPECT_FALSE(DecodeMusicWhole(raw.Build(data)));
  const Bytes valid = raw.Build(data);
  for (size_t cut = 0; cut < valid.size(); ++cut) {
    raw.channels = 1;
    const Bytes entry = raw.Build(data);
    const auto sound = DecodeMusicWhole(Bytes(entry.begin(), entry.begin() + cut));
    EXPECT_EQ(bool(sound), cut >= 48);
    if (sound) {
      EXPECT_EQ(sound->Pcm.size(), (cut - 48) * 2);
    }
  }
}

// ---- The music stream ------------------------------------------------------------------------

// What the stream must play: the data from the start, then the loop region again and again, each
// time from the stored loop values.
std::vector<int16_t> ExpectedStream(const Bytes& data, int channels, int scale, size_t loopStart,
                                    std::array<int16_t, 2> loopValues, size_t samples) {
  std::vector<int16_t> out;
  std::array<int16_t, 2> values{};
  size_t pos = 0;
  while (out.size() < samples) {
    if (pos >= data.size()) {
      pos = loopStart;
      values = loopValues;
    }
    const size_t frames = (data.size() - pos) / channels;
    Bytes pcm(frames * channels * 2);
    DecodeMusicChunk(std::span(data).subspan(pos), frames, channels, scale, values, pcm);
    const auto s = Samples(pcm);
    out.insert(out.end(), s.begin(), s.end());
    pos = data.size();
  }
  out.resize(samples);
  return out;
}

struct StreamCase {
  int channels;
  uint32_t segmentFrames;
  size_t frames;
  size_t loopFrame;
};

TEST(MusicStream, PlaysOnAcrossTheLoopEndFromTheStoredValues) {
  const StreamCase cases[] = {
      {2, 10, 55, 20},   // the end falls inside a segment
      {1, 16, 80, 16},   // the end falls on a segment boundary
      {2, 8, 40, 37},    // a loop region shorter than a segment
      {1, 5, 100, 0},    // looping to the very start
      {1, 10, 25, 5},    // shorter than the four segments the start fills: wraps there too
  };
  for (const StreamCase& c : cases) {
    const Bytes data = PseudoRandomBytes(c.frames * c.channels, c.segmentFrames);
    // The loop values are the codec's state at the loop start on the first pass.
    std::array<int16_t, 2> loopValues{};
    Bytes scratch(c.loopFrame * c.channels * 2 + 2);
    DecodeMusicChunk(data, c.loopFrame, c.channels, 4, loopValues, scratch);

    MusicStream stream;
    ASSERT_TRUE(stream.Open(MusicEntry(data, uint16_t(c.channels), 4, c.segmentFrames,
                                       uint32_t(c.loopFrame * c.channels), loopValues[0],
                                       loopValues[1])));
    const size_t segment = stream.SegmentBytes();
    ASSERT_EQ(segment, c.segmentFrames * 2 * c.channels);
    std::vector<uint8_t> played(4 * segment);
    int32_t playOnce = 0;
    stream.Start(played, playOnce);
    if (data.size() >= 4 * segment / 2) {
      EXPECT_EQ(stream.ReadPosition(), 4 * segment / 2);
    }
    for (int i = 0; i < 30; ++i) {
      std::vector<uint8_t> next(segment);
      stream.NextSegment(next, playOnce);
      played.insert(played.end(), next.begin(), next.end());
    }
    const auto expected = ExpectedStream(data, c.channels, 4, c.loopFrame * c.channels, loopValues,
                                         played.size() / 2);
    EXPECT_EQ(Samples(played), expected) << c.channels << "/" << c.segmentFrames;
    EXPECT_EQ(playOnce, 0);
  }
}

TEST(MusicStream, PlayOnceFallsSilentAfterTheLoopEnd) {
  const Bytes data = PseudoRandomBytes(50, 9);  // mono, 5 segments of 10 frames
  MusicStream stream;
  ASSERT_TRUE(stream.Open(MusicEntry(data, 1, 2, 10, 0, 0, 0)));
  std::vector<uint8_t> ring(4 * 20);
  int32_t playOnce = 1;
  stream.Start(ring, playOnce);
  std::vector<uint8_t> segment(20);
  stream.NextSegment(segment, playOnce);  // the last 10 bytes: still audible
  EXPECT_EQ(playOnce, 1);
  const auto expected = ExpectedStream(data, 1, 2, 0, {}, 50);
  EXPECT_EQ(Samples(segment), std::vector<int16_t>(expected.begin() + 40, expected.end()));
  stream.NextSegment(segment, playOnce);  // past the loop end: silent from now on
  EXPECT_EQ(playOnce, 2);
  EXPECT_EQ(Samples(segment), std::vector<int16_t>(10, 0));
  EXPECT_EQ(stream.ReadPosition(), 10u);
}

TEST(MusicStream, AnimationStreamCountsLoopPartsInHalfBytes) {
  // Mono, 10 frames per segment, 45 bytes, loop start 5. The fifth segment holds 5 bytes before
  // the end and 5 from the loop start; the animation file's stream decodes 5 / 2 frames of each
  // at the sample where its bytes begin and leaves the rest of the segment as it was.
  const Bytes data = PseudoRandomBytes(45, 3);
  for (bool fromAnimation : {false, true}) {
    MusicStream stream;
    ASSERT_TRUE(stream.Open(MusicEntry(data, 1, 3, 10, 5, 111, 0), fromAnimation));
    std::vector<uint8_t> ring(80);
    int32_t playOnce = 0;
    stream.Start(ring, playOnce);
    std::vector<uint8_t> segment(20, 0x55);
    stream.NextSegment(segment, playOnce);
    EXPECT_EQ(stream.ReadPosition(), 10u);
    const auto expected = ExpectedStream(data, 1, 3, 5, {111, 0}, 60);
    const auto got = Samples(segment);
    for (size_t i = 0; i < 10; ++i) {
      const bool written = !fromAnimation || i % 5 < 2;
      EXPECT_EQ(got[i], written ? expected[40 + i] : int16_t(0x5555)) << fromAnimation << " " << i;
    }
    stream.NextSegment(segment, playOnce);  // a full half segment again
    EXPECT_EQ(stream.ReadPosition(), 20u);
    if (!fromAnimation) {
      EXPECT_EQ(Samples(segment), std::vector<int16_t>(expected.begin() + 50, expected.begin() + 60));
    }
  }
}

TEST(MusicStreamDamage, HeadersThatCannotStream) {
  const Bytes data(100, 0x01);
  MusicStream stream;
  EXPECT_TRUE(stream.Open(MusicEntry(data, 2, 1, 44100, 0, 0, 0)));   // one second of 44.1 kHz stereo
  EXPECT_TRUE(stream.Open(MusicEntry(data, 1, 1, 88200, 0, 0, 0)));
  EXPECT_FALSE(stream.Open(MusicEntry(data, 2, 1, 44101, 0, 0, 0)));  // beyond the work memory
  EXPECT_FALSE(stream.Open(MusicEntry(data, 1, 1, 0xFFFFFFFF, 0, 0, 0)));
  EXPECT_FALSE(stream.Open(MusicEntry(data, 1, 1, 0, 0, 0, 0)));
  EXPECT_FALSE(stream.Open(MusicEntry(data, 3, 1, 10, 0, 0, 0)));
  EXPECT_FALSE(stream.Open(Bytes(47, 0)));
  Bytes unmarked = MusicEntry(data, 1, 1, 10, 0, 0, 0);
  unmarked[3] = 'X';
  EXPECT_FALSE(stream.Open(unmarked));
}

TEST(MusicStreamDamage, LoopStartBeyondTheEndAndLengthBeyondTheData) {
  const Bytes data = PseudoRandomBytes(30, 5);
  // The loop start lies past the end: after the data the stream is silent, without spinning.
  MusicStream stream;
  ASSERT_TRUE(stream.Open(MusicEntry(data, 1, 1, 10, 1000, 0, 0)));
  std::vector<uint8_t> ring(80, 0x55);
  int32_t playOnce = 0;
  stream.Start(ring, playOnce);
  const auto expected = ExpectedStream(data, 1, 1, 0, {}, 30);
  auto got = Samples(ring);
  EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + 30), expected);
  EXPECT_EQ(std::vector<int16_t>(got.begin() + 30, got.end()), std::vector<int16_t>(10, 0));
  std::vector<uint8_t> segment(20, 0x55);
  stream.NextSegment(segment, playOnce);
  EXPECT_EQ(Samples(segment), std::vector<int16_t>(10, 0));

  // An encoded length beyond the entry: the data that is there is the end.
  Bytes entry = MusicEntry(data, 1, 1, 10, 0, 0, 0);
  testing::Put32(entry, 12, 0x7FFFFFFF);
  ASSERT_TRUE(stream.Open(entry));
  stream.Start(ring, playOnce);
  got = Samples(ring);
  EXPECT_EQ(got, ExpectedStream(data, 1, 1, 0, {}, 40));
}

// ---- Ogg Vorbis ------------------------------------------------------------------------------

std::vector<float> SineFloats(size_t frames, int channels, double hz, double rate, size_t silentTail = 0) {
  std::vector<float> s(frames * channels, 0.0f);
  for (size_t i = 0; i + silentTail < frames; ++i)
    for (int c = 0; c < channels; ++c) s[i * channels + c] = float(0.5 * std::sin(2 * M_PI * hz * i / rate + c));
  return s;
}

TEST(OggDecode, DecodesWholeStreamsWithTheirFormat) {
  const std::vector<float> source = SineFloats(5000, 2, 440, 22050);
  const auto sound = DecodeOgg(testing::EncodeOgg(source, 2, 22050));
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->Format, WaveFormat::Pcm16(2, 22050));
  EXPECT_EQ(sound->Format.AvgBytesPerSec, 88200u);
  EXPECT_EQ(sound->Format.BlockAlign, 4);
  // 20000 bytes: below the trimming threshold, kept whole.
  ASSERT_EQ(sound->Pcm.size(), 20000u);
  std::vector<int16_t> reference(source.size());
  for (size_t i = 0; i < source.size(); ++i) reference[i] = int16_t(std::lround(source[i] * 32767));
  EXPECT_GT(testing::SnrDb(reference, Samples(sound->Pcm)), 15.0);
}

TEST(OggDecode, MonoKeepsTheSpareThirdAsSilence) {
  // Space is (channels + 2) x frames bytes: for one channel a third more than the samples.
  const auto sound = DecodeOgg(testing::EncodeOgg(SineFloats(5000, 1, 300, 11025), 1, 11025));
  ASSERT_TRUE(sound);
  ASSERT_EQ(sound->Pcm.size(), 15000u);
  EXPECT_TRUE(std::any_of(sound->Pcm.begin(), sound->Pcm.begin() + 10000, [](uint8_t b) { return b; }));
  EXPECT_TRUE(std::all_of(sound->Pcm.begin() + 10000, sound->Pcm.end(), [](uint8_t b) { return !b; }));
}

TEST(OggDecode, LongSoundsLoseTheirSilentTail) {
  // 25000 stereo frames, the last 10000 silent: 100000 bytes cut back to the last group that is
  // not silent (the length ends where that group begins).
  const auto sound = DecodeOgg(testing::EncodeOgg(SineFloats(25000, 2, 440, 22050, 10000), 2, 22050));
  ASSERT_TRUE(sound);
  const size_t length = sound->Pcm.size();
  EXPECT_GT(length, 50000u);
  EXPECT_LT(length, 100000u - 10000 * 4 + 4096);
  EXPECT_EQ((100000 - length) % 4, 0u);

  // A long sound that is silent to the end is cut no further than half way.
  const auto silent = DecodeOgg(testing::EncodeOgg(std::vector<float>(2 * 20000, 0.0f), 2, 22050));
  ASSERT_TRUE(silent);
  EXPECT_EQ(silent->Pcm.size(), 40000u);
}

TEST(OggDecode, NotOggOrDamaged) {
  EXPECT_FALSE(DecodeOgg({}));
  EXPECT_FALSE(DecodeOgg(RawWady{}.Build(Bytes(100, 1))));
  const Bytes ogg = testing::EncodeOgg(SineFloats(3000, 2, 440, 22050), 2, 22050);
  for (size_t cut = 0; cut < ogg.size(); cut += 37) {
    const auto sound = DecodeOgg(Bytes(ogg.begin(), ogg.begin() + cut));
    if (sound) {
      EXPECT_LE(sound->Pcm.size(), 4u * 3000);
    }
  }
  // Flip bytes through the stream: whatever opens decodes within bounds.
  for (size_t at = 0; at < ogg.size(); at += 53) {
    Bytes damaged = ogg;
    damaged[at] ^= 0x5A;
    const auto sound = DecodeOgg(damaged);
    if (sound) {
      EXPECT_LE(sound->Pcm.size(), 4u * 3000 + 100000);
    }
  }
}

TEST(OggDecode, AnInflatedFrameCountDoesNotInflateTheBuffer) {
  Bytes ogg = testing::EncodeOgg(SineFloats(3000, 2, 440, 22050), 2, 22050);
  // The last page's granule position claims 2^40 frames; its checksum is made right again.
  size_t last = 0;
  for (size_t i = 0; i + 4 <= ogg.size(); ++i)
    if (std::memcmp(&ogg[i], "OggS", 4) == 0) last = i;
  const uint64_t granule = uint64_t(1) << 40;
  for (int k = 0; k < 8; ++k) ogg[last + 6 + k] = uint8_t(granule >> (8 * k));
  ogg_page page;
  page.header = &ogg[last];
  page.header_len = 27 + ogg[last + 26];
  page.body = &ogg[last] + page.header_len;
  page.body_len = long(ogg.size() - last) - page.header_len;
  ogg_page_checksum_set(&page);
  const auto sound = DecodeOgg(ogg);
  ASSERT_TRUE(sound);
  EXPECT_LE(sound->Pcm.size(), 4u * 4096);
}

// ---- The header ------------------------------------------------------------------------------

TEST(WadyHeaderLayout, FieldsSitAtTheirOffsets) {
  RawWady raw;
  raw.scale = 9;
  raw.channels = 2;
  raw.segmentFrames = 44100;
  raw.encodedLength = 1234;
  raw.frames = 617;
  raw.decodedLength = 2468;
  raw.loopStart = 100;
  raw.loop0 = -5;
  raw.loop1 = 7;
  raw.formatChannels = 2;
  raw.rate = 44100;
  const Bytes entry = raw.Build({});
  WadyHeader header;
  ASSERT_TRUE(ReadWadyHeader(entry, &header));
  EXPECT_EQ(header.StepScale, 9);
  EXPECT_EQ(header.Channels, 2);
  EXPECT_EQ(header.SegmentFrames, 44100u);
  EXPECT_EQ(header.EncodedLength, 1234u);
  EXPECT_EQ(header.Frames, 617u);
  EXPECT_EQ(header.DecodedLength, 2468u);
  EXPECT_EQ(header.LoopStart, 100u);
  EXPECT_EQ(header.LoopValues, (std::array<int16_t, 2>{-5, 7}));
  EXPECT_EQ(header.Format, WaveFormat::Pcm16(2, 44100));
  Bytes written(48);
  WriteWadyHeader(header, written.data());
  EXPECT_EQ(written, entry);
}

}  // namespace
}  // namespace glomix
