// The glyph renderer: coverage, shadow, the external character, clipping, the cache, colours,
// baselines across font sizes and faces, and whole lines in either encoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/glyph_renderer.h"

namespace glomix {
namespace {

const char kMsGothicSjis[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";  // ＭＳ ゴシック

// The lowest glyph-mask row with any coverage, -1 when empty.
int LowestInkRow(const GlyphRenderer& r) {
  int lowest = -1;
  for (int row = 0; row < kGlyphShownRows; ++row) {
    for (int col = 0; col < kGlyphCellWidth; ++col) {
      if (r.GlyphMask()[row * kGlyphCellWidth + col] != 0) lowest = row;
    }
  }
  return lowest;
}

bool AnyInk(const GlyphRenderer& r) {
  return std::any_of(r.GlyphMask().begin(), r.GlyphMask().end(), [](uint8_t b) { return b != 0; });
}

class GlyphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(renderer.OpenFace(kMsGothicSjis, false));
    renderer.SetPointSize(22);
    // The external character: a single dot at (10, 10) and one at (1, 1) of the 24 x 24 cell.
    Surface gaiji(24, 24);
    gaiji.Row(10)[30] = 255;
    gaiji.Row(1)[3] = 255;
    renderer.SetExternalCharPicture(gaiji);
    renderer.RebuildCache();
  }
  GlyphRenderer renderer;
};

TEST(GlyphCoverage, GrayLevelsMapToCoverage) {
  struct Case { int v; int coverage; };
  for (Case c : {Case{0, 0}, Case{1, 93}, Case{20, 150}, Case{54, 252}, Case{55, 255}, Case{64, 255}}) {
    EXPECT_EQ(CoverageFromGray64(c.v), c.coverage) << c.v;
  }
  EXPECT_EQ(Gray64FromCoverage(0), 0);
  EXPECT_EQ(Gray64FromCoverage(255), 64);
  EXPECT_EQ(Gray64FromCoverage(128), 32);
}

TEST(GlyphCoverage, PointsToPixelsAt96Dpi) {
  EXPECT_EQ(PixelHeightForPoints(22), 29);
  EXPECT_EQ(PixelHeightForPoints(18), 24);
  EXPECT_EQ(PixelHeightForPoints(23), 31);
  EXPECT_EQ(PixelHeightForPoints(16), 21);
  // A settings file may hold any number: the height stays within what a glyph is drawn at.
  EXPECT_EQ(PixelHeightForPoints(2147483647), kLargestPixelHeight);
  EXPECT_EQ(PixelHeightForPoints(1000), kLargestPixelHeight);
  EXPECT_EQ(PixelHeightForPoints(-2147483647 - 1), 0);
  EXPECT_EQ(PixelHeightForPoints(0), 0);
}

TEST_F(GlyphTest, MissingFaceFallsBackToAJapaneseGothic) {
  // The desktop face is not installed here; what we get must still draw kana and kanji.
  EXPECT_NE(renderer.FaceFamily().find("IPA"), std::string::npos) << renderer.FaceFamily();
  renderer.PrepareGlyph(0x82A0);  // あ
  EXPECT_TRUE(AnyInk(renderer));
  renderer.PrepareGlyph(0x8ABF);  // 漢
  EXPECT_TRUE(AnyInk(renderer));
  EXPECT_EQ(renderer.PixelHeight(), 29);
  EXPECT_GT(renderer.Ascent(), 20);
  EXPECT_LT(renderer.Ascent(), 29);
}

TEST_F(GlyphTest, ExternalCharacterAndShadowOffsetAndBlur) {
  Surface s(64, 64);
  s.Fill(128, 128, 128);
  renderer.SetTextColor(0, kWhite);
  renderer.PrepareGlyph(kExternalCharCode);
  renderer.DrawGlyph(s, 10, 10);
  // Green bytes: a blended 8-byte group also touches its zero-coverage bytes (b * 255 >> 8), and
  // the green bytes of these pixels never share a group with the dot.
  auto px = [&](int x, int y) { return s.Row(y)[x * 3 + 1]; };
  // The dot at picture (10, 10) sits at (12, 12) of the cell: white over grey.
  EXPECT_EQ(px(10 + 12, 10 + 12), (255 * 255) >> 8);
  // Its shadow: a quarter of the dot in each of its four neighbours, the blur moved one row down
  // and the whole shadow one pixel right.
  const int shaded = (128 * (255 - 63)) >> 8;
  EXPECT_EQ(px(10 + 1 + 12, 10 + 14), shaded);  // from the neighbour below
  EXPECT_EQ(px(10 + 1 + 11, 10 + 13), shaded);  // left
  EXPECT_EQ(px(10 + 1 + 13, 10 + 13), shaded);  // right
  EXPECT_EQ(px(10 + 1 + 12, 10 + 12), shaded);  // above: lands one right of the dot
  EXPECT_EQ(px(10 + 12, 10 + 11), 128);         // nothing above the dot
  EXPECT_EQ(px(10 + 1 + 12, 10 + 15), 128);
  // The second dot at (1, 1) lands at (3, 3) whatever the font.
  EXPECT_EQ(px(10 + 3, 10 + 3), 254);
}

TEST_F(GlyphTest, SpacesAdvanceButDrawNothing) {
  for (uint32_t code : {0x20u, 0x8140u}) {
    renderer.PrepareGlyph(code);
    EXPECT_FALSE(AnyInk(renderer)) << std::hex << code;
  }
  EXPECT_FALSE(renderer.IsCached(0x8140));
}

TEST_F(GlyphTest, DrawingClipsAtTheEdges) {
  renderer.SetTextColor(0, kWhite);
  renderer.PrepareGlyph(kExternalCharCode);
  // Only 5 rows remain below y = 15: the dot at cell row 3 is drawn, nothing past the surface.
  Surface s(40, 20);
  renderer.DrawGlyph(s, 0, 15);
  EXPECT_EQ(s.Row(18)[3 * 3], 254);
  // Partly left and right of the surface: the part inside is drawn.
  Surface narrow(20, 40);
  renderer.DrawGlyph(narrow, -2, 0);
  EXPECT_EQ(narrow.Row(3)[1 * 3], 254);
  renderer.DrawGlyph(narrow, 5, 0);
  EXPECT_EQ(narrow.Row(12)[17 * 3], 254);
  renderer.DrawGlyph(narrow, 0, -50);  // wholly above: nothing, no fault
}

TEST_F(GlyphTest, FullCacheStillDraws) {
  // Fill the cache with kanji from the first level block.
  uint32_t code = 0x889F;
  while (renderer.CacheCount() < kGlyphCacheCapacity && code < 0x9872) {
    renderer.PrepareGlyph(code);
    code = ((code & 0xFF) == 0xFC) ? (code & 0xFF00) + 0x0140 : code + 1;
  }
  ASSERT_EQ(renderer.CacheCount(), kGlyphCacheCapacity);
  renderer.PrepareGlyph(0x9F40);  // a kanji beyond the ones cached
  EXPECT_TRUE(AnyInk(renderer));
  EXPECT_FALSE(renderer.IsCached(0x9F40));
  EXPECT_EQ(renderer.CacheCount(), kGlyphCacheCapacity);
}

TEST_F(GlyphTest, ColourIndexNineIsIndexOne) {
  renderer.SetTextColor(1, kWhite);
  const uint32_t one = renderer.CurrentColor();
  renderer.SetTextColor(0, kWhite);
  renderer.SetTextColor(9, kWhite);
  EXPECT_EQ(renderer.CurrentColor(), one);
  EXPECT_EQ(one, 0x008000u);
  renderer.SetTextColor(0, 0x123456);
  EXPECT_EQ(renderer.CurrentColor(), 0x123456u);
}

TEST_F(GlyphTest, BaselinesStayAlignedAcrossSizeChanges) {
  // 'A' and 'あ' (cached by every rebuild) and '漢' (not pre-rendered): whatever the size, the
  // ink of 'A' and '漢' ends at the cell's baseline row (ascent + 2), and the cached kana matches a
  // fresh rasterisation at the new size.
  for (int points : {18, 23, 18}) {
    renderer.SetPointSize(points);
    renderer.RebuildCache();
    const int baselineRow = renderer.Ascent() + 2;
    renderer.PrepareGlyph('A');  // this face draws it one or two pixels above the baseline
    EXPECT_GE(LowestInkRow(renderer), baselineRow - 3) << points;
    EXPECT_LE(LowestInkRow(renderer), baselineRow - 1) << points;
    renderer.PrepareGlyph(0x82A0);
    const auto cached = renderer.GlyphMask();
    GlyphRenderer fresh;
    ASSERT_TRUE(fresh.OpenFace(kMsGothicSjis, false));
    fresh.SetPointSize(points);
    fresh.PrepareGlyph(0x82A0);
    EXPECT_EQ(cached, fresh.GlyphMask()) << points;
    renderer.PrepareGlyph(0x8ABF);
    EXPECT_GE(LowestInkRow(renderer), baselineRow - 3) << points;
    EXPECT_LE(LowestInkRow(renderer), baselineRow + 2) << points;
  }
}

TEST_F(GlyphTest, CodepointsAndShiftJisCodesNeverShareACacheEntry) {
  // あ is U+3042 and Shift-JIS 0x82A0 (cached by the rebuild); U+82A0 is a kanji. Each must come
  // back as itself whatever the other left in the cache.
  renderer.PrepareGlyph(0x82A0);
  const auto hiragana = renderer.GlyphMask();
  renderer.PrepareCodepoint(0x82A0);
  const auto kanji = renderer.GlyphMask();
  EXPECT_NE(kanji, hiragana);
  GlyphRenderer fresh;
  ASSERT_TRUE(fresh.OpenFace(kMsGothicSjis, false));
  fresh.SetPointSize(22);
  fresh.PrepareCodepoint(0x82A0);
  EXPECT_EQ(kanji, fresh.GlyphMask());
  EXPECT_TRUE(renderer.IsCodepointCached(0x82A0));
  renderer.PrepareGlyph(0x82A0);
  EXPECT_EQ(renderer.GlyphMask(), hiragana);
  renderer.PrepareCodepoint(0x3042);
  EXPECT_EQ(renderer.GlyphMask(), hiragana);
  renderer.PrepareCodepoint('A');
  const auto a = renderer.GlyphMask();
  renderer.PrepareGlyph('A');
  EXPECT_EQ(renderer.GlyphMask(), a);
}

TEST_F(GlyphTest, ClosedFallbackFacesOpenAgainAsTheSameFace) {
  uint32_t glyph = 0;
  const int korean = renderer.FaceFor(U'\uD55C', &glyph);  // 한: not in the Japanese face
  ASSERT_GT(korean, 0);
  renderer.PrepareCodepoint(U'\uD55C');
  const auto first = renderer.GlyphMask();
  // Opening more faces than stay open closes the Korean one; it comes back the same.
  for (int face = 1; face <= 3 * kFallbackFacesOpen; ++face) renderer.FaceAtCurrentSize(face);
  renderer.RebuildCache();
  EXPECT_FALSE(renderer.IsCodepointCached(U'\uD55C'));
  renderer.PrepareFaceGlyph(korean, glyph);
  EXPECT_EQ(renderer.GlyphMask(), first);
  renderer.PrepareCodepoint(U'\uD55C');
  EXPECT_EQ(renderer.GlyphMask(), first);
  // A character no installed face has, and values past Unicode, draw nothing.
  for (char32_t none : {U'\U0010FFFD', char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    renderer.PrepareCodepoint(none);
    EXPECT_FALSE(AnyInk(renderer)) << std::hex << static_cast<uint32_t>(none);
  }
}

// FNV-1a of a mask: a golden value for glyphs of the installed Noto CJK faces.
uint32_t MaskHash(const GlyphRenderer& r) {
  uint32_t h = 2166136261u;
  for (uint8_t b : r.GlyphMask()) h = (h ^ b) * 16777619u;
  return h;
}

TEST_F(GlyphTest, KoreanAndChineseComeFromTheInstalledCjkFaces) {
  // The Japanese face lacks Hangul and simplified hanzi; each is drawn on the Japanese face's
  // baseline, from the cache the second time, and stays the same glyph it was.
  struct Case { char32_t c; uint32_t hash; };
  for (Case c : {Case{U'\uD55C', 86224965u}, Case{U'\uAD6D', 7455577u}, Case{U'\u4EEC', 734318781u},
                 Case{U'\u8FD9', 3476654755u}}) {
    SCOPED_TRACE(std::hex);
    SCOPED_TRACE(static_cast<uint32_t>(c.c));
    uint32_t glyph = 0;
    EXPECT_GT(renderer.FaceFor(c.c, &glyph), 0);
    renderer.PrepareCodepoint(c.c);
    ASSERT_TRUE(AnyInk(renderer));
    const int baselineRow = renderer.Ascent() + 2;
    EXPECT_GE(LowestInkRow(renderer), baselineRow - 3);
    EXPECT_LE(LowestInkRow(renderer), baselineRow + 4);
    EXPECT_TRUE(renderer.IsCodepointCached(c.c));
    EXPECT_EQ(MaskHash(renderer), c.hash);
  }
}

TEST_F(GlyphTest, StringsAdvanceOnePitchPerByte) {
  // "A" + "あ": the first character stands one pitch right of x, the next two bytes later.
  Surface left(200, 40), centred(200, 40);
  renderer.DrawTextLeft("A\x82\xA0", 10, left, 0, 0, 12, kWhite);
  Surface expected(200, 40);
  renderer.PrepareGlyph('A');
  renderer.DrawGlyph(expected, 22, 0);
  renderer.PrepareGlyph(0x82A0);
  renderer.DrawGlyph(expected, 34, 0);
  EXPECT_EQ(left.pixels, expected.pixels);
  // Centred on x = 100 with n = 3 bytes: starts at 100 - 18.
  renderer.DrawTextCentered("A\x82\xA0", 100, centred, 0, 0, 12, kWhite);
  Surface expectedCentred(200, 40);
  renderer.PrepareGlyph('A');
  renderer.DrawGlyph(expectedCentred, 82 + 12, 0);
  renderer.PrepareGlyph(0x82A0);
  renderer.DrawGlyph(expectedCentred, 82 + 24, 0);
  EXPECT_EQ(centred.pixels, expectedCentred.pixels);
  // A lone lead byte at the end is dropped.
  Surface lone(200, 40);
  renderer.DrawTextLeft("A\x82", 10, lone, 0, 0, 12, kWhite);
  Surface onlyA(200, 40);
  renderer.PrepareGlyph('A');
  renderer.DrawGlyph(onlyA, 22, 0);
  EXPECT_EQ(lone.pixels, onlyA.pixels);
}

// The highest glyph-mask row with any coverage, -1 when empty.
int HighestInkRow(const GlyphRenderer& r) {
  for (int row = 0; row < kGlyphShownRows; ++row) {
    for (int col = 0; col < kGlyphCellWidth; ++col) {
      if (r.GlyphMask()[row * kGlyphCellWidth + col] != 0) return row;
    }
  }
  return -1;
}

TEST(GlyphBaseline, DescendersAndEmBoxesStayInsideTheCell) {
  // Noto CJK reserves room above its em box for stacked accents; standing on that room put its
  // baseline on the cell's last shown row and cut y, p, g and j off there. Every face must keep a
  // descender's whole depth, a clear row under it, and the top of its kanji inside the cell.
  for (const char* family : {"Noto Sans CJK JP", "Noto Serif CJK JP", "IPAPGothic", "IPAMincho"}) {
    GlyphRenderer renderer;
    ASSERT_TRUE(renderer.OpenFace(family, false));
    ASSERT_EQ(renderer.FaceFamily(), family);
    for (int points : {22, 16}) {
      SCOPED_TRACE(std::string(family) + " at " + std::to_string(points));
      renderer.SetPointSize(points);
      renderer.RebuildCache();
      const int baselineRow = renderer.Ascent() + 2;
      for (char32_t c : {U'y', U'p', U'g', U'j'}) {
        renderer.PrepareCodepoint(c);
        EXPECT_GT(LowestInkRow(renderer), baselineRow) << static_cast<char>(c);
        EXPECT_LT(LowestInkRow(renderer), kGlyphShownRows - 1) << static_cast<char>(c);
      }
      renderer.PrepareCodepoint(U'\u6F22');  // 漢
      EXPECT_GT(HighestInkRow(renderer), 0);
      EXPECT_LE(LowestInkRow(renderer), baselineRow + 2);
    }
  }
}

// The ink columns of `s` (any byte that is not black).
std::vector<bool> InkColumns(const Surface& s) {
  std::vector<bool> ink(static_cast<size_t>(s.width), false);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const uint8_t* p = s.Row(y) + x * 3;
      if (p[0] | p[1] | p[2]) ink[static_cast<size_t>(x)] = true;
    }
  }
  return ink;
}

TEST_F(GlyphTest, LinesReadTheirEncodingAndDrawEveryCharacterThroughTheFallback) {
  // Accented Latin, Korean and Chinese: the Japanese face lacks Hangul and simplified hanzi.
  const std::string characters[] = {"\xC3\x89", "t", "\xC3\xA9", " ", "\xED\x95\x9C", "\xEA\xB5\xAD",
                                    "\xE4\xBB\xAC", "\xE8\xBF\x99"};  // Été 한국们这
  std::string line;
  for (const std::string& c : characters) line += c;
  const int textAscent = renderer.Ascent();

  constexpr int kHeight = 40;
  Surface drawn(600, 60);
  const int width = renderer.DrawLine(line, kHeight, &drawn, 0, 0, kWhite, TextEncoding::Utf8);
  EXPECT_EQ(renderer.DrawLine(line, kHeight, nullptr, 0, 0, 0, TextEncoding::Utf8), width);
  // Each character advances the pen and, but for the space, inks the columns it stands over.
  const std::vector<bool> ink = InkColumns(drawn);
  int pen = 0;
  for (const std::string& c : characters) {
    SCOPED_TRACE(c);
    const int advance = renderer.DrawLine(c, kHeight, nullptr, 0, 0, 0, TextEncoding::Utf8);
    EXPECT_GT(advance, kHeight / 5);
    if (c != " ") EXPECT_TRUE(std::any_of(ink.begin() + pen, ink.begin() + pen + advance, [](bool b) { return b; }));
    pen += advance;
  }
  EXPECT_EQ(pen, width);

  // The same characters in Shift-JIS and in UTF-8 draw the same line.
  Surface sjis(600, 60), utf8(600, 60);
  renderer.DrawLine("A\x82\xA0\x8A\xBF", kHeight, &sjis, 5, 5, kWhite);  // Aあ漢
  renderer.DrawLine("A\xE3\x81\x82\xE6\xBC\xA2", kHeight, &utf8, 5, 5, kWhite, TextEncoding::Utf8);
  EXPECT_EQ(sjis.pixels, utf8.pixels);
  EXPECT_TRUE(std::any_of(sjis.pixels.begin(), sjis.pixels.end(), [](uint8_t b) { return b != 0; }));

  // The text font and the fallback faces are back at the text's size.
  EXPECT_EQ(renderer.Ascent(), textAscent);
  EXPECT_EQ(renderer.PixelHeight(), 29);
  GlyphRenderer fresh;
  ASSERT_TRUE(fresh.OpenFace(kMsGothicSjis, false));
  fresh.SetPointSize(22);
  for (char32_t c : {U'\u6F22', U'\uD55C'}) {  // 漢 from the game's face, 한 from a fallback
    fresh.PrepareCodepoint(c);
    renderer.PrepareCodepoint(c);
    EXPECT_EQ(renderer.GlyphMask(), fresh.GlyphMask()) << std::hex << static_cast<uint32_t>(c);
  }
}

}  // namespace
}  // namespace glomix
