// The compressed bitmap format: each stage pinned by hand-written entries, and damaged entries.
#include <gtest/gtest.h>

#include "gfx/compressed_picture.h"
#include "picture_test_util.h"

namespace glomix {
namespace {

using testing::CompressedEntry;
using testing::ItemWriter;
using testing::NoiseBytes;
using testing::RunLengthEntry;
using Bytes = std::vector<uint8_t>;

Bytes Decode(const Bytes& entry, DecodeResult expected = DecodeResult::Complete) {
  Surface s;
  EXPECT_EQ(DecodeCompressedPicture(entry, s), expected);
  return s.pixels;
}

Bytes Repeat(size_t n, uint8_t b) { return Bytes(n, b); }
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(CompressedPictureDictionary, LiteralsAndShortMatches) {
  // Nine items: the ninth takes its flag bit from a second flag byte.
  const Bytes packed = ItemWriter()
                           .Literal(1).Literal(2).Literal(3)
                           .Short(3, 3)  // 1 2 3
                           .Short(1, 2)  // 3 3
                           .Literal(9).Literal(8).Literal(7)
                           .Literal(6)
                           .bytes();
  EXPECT_EQ(Decode(CompressedEntry(4, 1, 0, packed)), (Bytes{1, 2, 3, 1, 2, 3, 3, 3, 9, 8, 7, 6}));

  // The farthest short match reaches 32 bytes back.
  const Bytes history = NoiseBytes(32);
  const Bytes far = ItemWriter().Literals(history).Short(32, 4).bytes();
  EXPECT_EQ(Decode(CompressedEntry(12, 1, 0, far)), Concat(history, Bytes(history.begin(), history.begin() + 4)));
}

TEST(CompressedPictureDictionary, MatchOfDistanceOneRepeatsTheLastByte) {
  // One literal, a match of distance 1 and length 10, one more literal: 12 bytes.
  const Bytes packed = ItemWriter().Literal(0x41).Medium(1, 10).Literal(0x42).bytes();
  EXPECT_EQ(Decode(CompressedEntry(4, 1, 0, packed)), Concat(Repeat(11, 0x41), {0x42}));
}

TEST(CompressedPictureDictionary, LiteralRunsOfNineToForty) {
  for (size_t n : {9, 10, 39, 40}) {
    const Bytes data = NoiseBytes(n);
    Bytes expected = Concat(data, Repeat((3 - n % 3) % 3 + 3, 7));
    ItemWriter items;
    items.Run(data);
    for (size_t i = data.size(); i < expected.size(); ++i) items.Literal(7);
    EXPECT_EQ(Decode(CompressedEntry(int(expected.size() / 3), 1, 0, items.bytes())), expected) << n;
  }
}

// Long matches: every length code, and the largest distances of the medium and long forms.
TEST(CompressedPictureDictionary, MediumAndLongMatches) {
  struct Case {
    int distance;
    bool longForm;
    uint8_t code;  // long form: length code; medium form: length
    size_t length;
  };
  const Case cases[] = {
      {1024, false, 18, 18}, {5, false, 3, 3},   {1, true, 0x00, 3},    {1, true, 0xFC, 255},
      {1, true, 0xFD, 256},  {1, true, 0xFE, 1024}, {1, true, 0xFF, 4096}, {16384, true, 0x10, 19},
      {2000, true, 0x00, 3},
  };
  for (const Case& c : cases) {
    const Bytes history = NoiseBytes(std::max(c.distance, 40), uint32_t(c.distance));
    ItemWriter items;
    items.Literals(history);
    if (c.longForm) items.Long(c.distance, c.code);
    else items.Medium(c.distance, c.code);
    Bytes expected = history;
    for (size_t i = 0; i < c.length; ++i) expected.push_back(expected[expected.size() - c.distance]);
    // A marker byte after the match shows where the match ended; then fill to whole pixels.
    expected.push_back(0xEE);
    items.Literal(0xEE);
    while (expected.size() % 3) {
      expected.push_back(0x11);
      items.Literal(0x11);
    }
    EXPECT_EQ(Decode(CompressedEntry(int(expected.size() / 3), 1, 0, items.bytes())), expected)
        << "distance " << c.distance << " length " << c.length;
  }
}

TEST(CompressedPictureDictionary, LastItemIsCutAtTheTarget) {
  // A 4096-byte match into a 6-byte picture: only what fits is kept.
  const Bytes packed = ItemWriter().Literal(5).Long(1, 0xFF).bytes();
  EXPECT_EQ(Decode(CompressedEntry(2, 1, 0, packed)), Repeat(6, 5));
}

TEST(CompressedPictureRunLength, ControlBytes) {
  struct Case {
    const char* what;
    int width;
    Bytes stream;
    Bytes expected;
  };
  const Case cases[] = {
      {"0x80 0x04 v writes five v", 2, {0x80, 0x04, 9, 0x00, 6}, {9, 9, 9, 9, 9, 6}},
      {"0xA0 0x00 a b writes the pair once", 2, {0xA0, 0x00, 1, 2, 0x03, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
      {"three-byte unit", 3, {0xC0, 0x02, 1, 2, 3}, {1, 2, 3, 1, 2, 3, 1, 2, 3}},
      {"four-byte unit", 4, {0xE0, 0x02, 1, 2, 3, 4}, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}},
      {"copy of 128", 128, {0x7F}, {}},  // filled below
      {"count is cut to whole units that fit", 2, {0x00, 5, 0xA0, 0xFF, 7, 8, 0x00, 6}, {5, 7, 8, 7, 8, 6}},
      {"unit larger than what is left writes nothing", 1, {0x01, 1, 2, 0xE0, 0x05, 9, 9, 9, 9, 0x00, 3},
       {1, 2, 3}},
  };
  for (Case c : cases) {
    if (c.expected.empty()) {
      c.expected = NoiseBytes(384);
      c.stream = {0x7F};
      c.stream.insert(c.stream.end(), c.expected.begin(), c.expected.begin() + 128);
      for (int k = 0; k < 2; ++k) {
        c.stream.push_back(0x7F);
        c.stream.insert(c.stream.end(), c.expected.begin() + 128 * (k + 1), c.expected.begin() + 128 * (k + 2));
      }
    }
    ASSERT_EQ(c.expected.size(), size_t(c.width) * 3) << c.what;
    EXPECT_EQ(Decode(RunLengthEntry(c.width, 1, 0, c.stream)), c.expected) << c.what;
  }
}

TEST(CompressedPictureRunLength, LargestCountFillsALargePicture) {
  // 0x9F 0xFF: count 8192 of one byte; three of them and a cut repeat of a 4-byte unit fill
  // 128 x 96 x 3 bytes.
  Bytes stream;
  for (int i = 0; i < 3; ++i) stream.insert(stream.end(), {0x9F, 0xFF, uint8_t(i)});
  stream.insert(stream.end(), {0xFF, 0xFF, 7, 7, 7, 7});  // unit 4 x 8192: cut to 2048 units
  const Bytes out = Decode(RunLengthEntry(128, 96, 0, stream));
  ASSERT_EQ(out.size(), 36864u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[8191], 0);
  EXPECT_EQ(out[8192], 1);
  EXPECT_EQ(out[16384], 2);
  EXPECT_EQ(out[24576], 7);
  EXPECT_EQ(out[36863], 7);
}

TEST(CompressedPictureDelta, RunningSumPerBytePositionOverTheWholeImage) {
  // Two rows of two pixels: the sums run on across rows and wrap at 8 bits.
  const Bytes stored = {10, 20, 30, 1, 1, 1, 250, 0, 255, 10, 0, 2};
  const Bytes packed = ItemWriter().Literals(stored).bytes();
  EXPECT_EQ(Decode(CompressedEntry(2, 2, 0x80, packed)),
            (Bytes{10, 20, 30, 11, 21, 31, 5, 21, 30, 15, 21, 32}));
}

TEST(CompressedPictureDelta, AfterTheRunLengthStage) {
  // Run-length gives 10,20,30 then (1,1,1) three times; the delta stage then sums them.
  const Bytes stream = {0x02, 10, 20, 30, 0x80, 0x08, 1};
  EXPECT_EQ(Decode(RunLengthEntry(4, 1, 0x80, stream)),
            (Bytes{10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33}));
}

TEST(CompressedPicture, SurfaceTakesThePictureSize) {
  Surface s(800, 600);
  const Bytes packed = ItemWriter().Literal(1).Long(1, 0x0E).bytes();  // 18 bytes
  ASSERT_EQ(DecodeCompressedPicture(CompressedEntry(3, 2, 0, packed), s), DecodeResult::Complete);
  EXPECT_EQ(s.width, 3);
  EXPECT_EQ(s.height, 2);
  EXPECT_EQ(s.pixels, Repeat(18, 1));
}

TEST(CompressedPicture, PixelSizeOtherThanThreeKeepsRowsOfThreeBytes) {
  // Rows are always width x 3 bytes taken from the start of the decoded image.
  const Bytes sixteen = NoiseBytes(16);
  const Bytes packed = ItemWriter().Literals(sixteen).bytes();
  Surface s;
  ASSERT_EQ(DecodeCompressedPicture(CompressedEntry(2, 2, 0, packed, 0, 4), s), DecodeResult::Complete);
  EXPECT_EQ(s.pixels, Bytes(sixteen.begin(), sixteen.begin() + 12));
  const Bytes one = ItemWriter().Literals({1, 2, 3, 4}).bytes();
  ASSERT_EQ(DecodeCompressedPicture(CompressedEntry(2, 2, 0, one, 0, 1), s), DecodeResult::Complete);
  EXPECT_EQ(s.pixels, (Bytes{1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// ---- Damaged entries.

// Valid entries of every stage combination to cut short.
std::vector<Bytes> SampleEntries() {
  std::vector<Bytes> entries;
  entries.push_back(CompressedEntry(4, 1, 0, ItemWriter().Literal(0x41).Medium(1, 10).Literal(0x42).bytes()));
  entries.push_back(CompressedEntry(4, 2, 0, ItemWriter().Literals(NoiseBytes(12)).Long(12, 0x09).bytes()));
  entries.push_back(RunLengthEntry(4, 1, 0x80, {0x02, 10, 20, 30, 0x80, 0x08, 1}));
  entries.push_back(RunLengthEntry(3, 1, 0, {0xC0, 0x02, 1, 2, 3}));
  return entries;
}

TEST(CompressedPictureDamage, TruncatedAtEveryLength) {
  for (const Bytes& full : SampleEntries()) {
    Surface reference;
    ASSERT_EQ(DecodeCompressedPicture(full, reference), DecodeResult::Complete);
    for (size_t n = 0; n < full.size(); ++n) {
      const Bytes cut(full.begin(), full.begin() + n);
      Surface s(5, 5);
      s.Fill(1, 2, 3);
      const Surface before = s;
      const DecodeResult r = DecodeCompressedPicture(cut, s);
      EXPECT_NE(r, DecodeResult::Complete) << "cut at " << n;
      if (r == DecodeResult::Rejected) {
        EXPECT_EQ(s.pixels, before.pixels);
        EXPECT_EQ(s.width, 5);
      } else {
        // Whatever was decoded is a prefix of the real picture (before the delta stage runs on it
        // the prefix is exact, and the running sums of a prefix are the same).
        ASSERT_EQ(s.pixels.size(), reference.pixels.size());
        size_t same = 0;
        while (same < s.pixels.size() && s.pixels[same] == reference.pixels[same]) ++same;
        for (size_t i = same; i < s.pixels.size(); ++i) EXPECT_EQ(s.pixels[i], 0) << "cut at " << n;
      }
    }
  }
}

TEST(CompressedPictureDamage, BogusHeadersAreRejectedWithoutTouchingTheSurface) {
  const Bytes body = ItemWriter().Literals(NoiseBytes(12)).bytes();
  struct Case {
    const char* what;
    Bytes entry;
  };
  const Case cases[] = {
      {"shorter than a header", Bytes(15, 0)},
      {"sides beyond the limit", CompressedEntry(65535, 65535, 0, body)},
      {"a picture larger than the data could ever give", CompressedEntry(16384, 16384, 0, body)},
      {"run-length stream longer than the data could give", CompressedEntry(2, 2, 0x40, body, 0xFFFFFFF0u)},
      {"picture larger than the run-length stream could give", CompressedEntry(8000, 8000, 0x40, body, 12)},
      {"pixel size that makes the picture too large", CompressedEntry(16384, 16384, 0, body, 0, 255)},
      {"no bytes per pixel but a large picture", CompressedEntry(16384, 16384, 0, body, 0, 0)},
  };
  for (const Case& c : cases) {
    Surface s(2, 2);
    s.Fill(9, 9, 9);
    EXPECT_EQ(DecodeCompressedPicture(c.entry, s), DecodeResult::Rejected) << c.what;
    EXPECT_EQ(s.width, 2) << c.what;
    EXPECT_EQ(s.pixels, Bytes(12, 9)) << c.what;
  }
}

TEST(CompressedPictureDamage, PackedLengthBeyondTheEntryUsesWhatIsThere) {
  Bytes entry = CompressedEntry(4, 1, 0, ItemWriter().Literals(NoiseBytes(12)).bytes());
  entry[4] = entry[5] = entry[6] = entry[7] = 0xFF;
  EXPECT_EQ(Decode(entry), NoiseBytes(12));
}

TEST(CompressedPictureDamage, MatchReachingBeforeTheStartStopsDecoding) {
  const Bytes packed = ItemWriter().Literal(1).Literal(2).Short(3, 2).Literal(4).bytes();
  EXPECT_EQ(Decode(CompressedEntry(2, 1, 0, packed), DecodeResult::Partial), (Bytes{1, 2, 0, 0, 0, 0}));
  const Bytes first = ItemWriter().Long(1, 0xFF).bytes();
  EXPECT_EQ(Decode(CompressedEntry(2, 1, 0, first), DecodeResult::Partial), Bytes(6, 0));
}

TEST(CompressedPictureDamage, RunLengthStreamEndingEarly) {
  // A copy that wants more bytes than the stream has, and a repeat without its value.
  EXPECT_EQ(Decode(RunLengthEntry(2, 1, 0, {0x05, 1, 2}), DecodeResult::Partial), (Bytes{1, 2, 0, 0, 0, 0}));
  EXPECT_EQ(Decode(RunLengthEntry(2, 1, 0, {0x00, 1, 0xE0, 0x01, 5}), DecodeResult::Partial),
            (Bytes{1, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace glomix
