// The text shaper: proportional advances and kerning, full-width cells, fallback faces per run,
// typing pair by pair against a whole line, line fitting, and shaped glyphs drawn as masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "text/glyph_renderer.h"
#include "text/text_shaper.h"

namespace glomix {
namespace {

constexpr int kCell = 24;

// A face with kana, kanji and proportional, kerned Latin, Cyrillic and Greek.
class ShaperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(renderer.OpenFace("Noto Sans CJK JP", false));
    ASSERT_NE(renderer.FaceFamily().find("Noto Sans CJK"), std::string::npos) << renderer.FaceFamily();
    renderer.SetPointSize(22);
    shaper.SetCellWidth(kCell);
  }
  GlyphRenderer renderer;
  TextShaper shaper{renderer};
};

TEST_F(ShaperTest, LatinCyrillicAndGreekStandAtTheFontsAdvances) {
  struct Case { std::u32string narrow, wide; };
  for (const Case& c : {Case{U"iiii", U"WWWW"}, Case{U"\u0456\u0456\u0456\u0456", U"\u0416\u0416\u0416\u0416"},
                        Case{U"\u03B9\u03B9\u03B9\u03B9", U"\u03A9\u03A9\u03A9\u03A9"}}) {
    const int narrow = shaper.Measure(c.narrow), wide = shaper.Measure(c.wide);
    EXPECT_GT(narrow, 0);
    EXPECT_LT(narrow * 2, wide);  // in cells they would be equal
  }
  // Kerning pulls A and V together.
  EXPECT_LT(shaper.Measure(U"AVAV"), 2 * shaper.Measure(U"A") + 2 * shaper.Measure(U"V"));
}

TEST_F(ShaperTest, FullWidthCharactersKeepTheirCells) {
  const std::u32string text = U"Hi \u3042\u6F22\uD55C\u4EEC\uFF01 ok";  // あ漢한们！
  const ShapedRun run = shaper.Shape(text);
  ASSERT_EQ(run.characterX.size(), text.size() + 1);
  for (size_t i = 3; i < 8; ++i) EXPECT_EQ(run.characterX[i + 1] - run.characterX[i], kCell) << i;
  EXPECT_EQ(run.Width(), run.characterX[8] + shaper.Measure(U" ok"));
}

TEST_F(ShaperTest, TypingPairByPairLandsWhereTheWholeLineDoes) {
  const std::u32string line = U"AVATAR Typography, \u0416\u0438\u0437\u043D\u044C \u03A9\u03BC\u03AD\u03B3\u03B1 \u6F22\u5B57 fin.";
  const ShapedRun run = shaper.Shape(line);
  int64_t pen = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    EXPECT_EQ((pen + 32) / 64, run.characterX[i]) << i;
    pen += shaper.PairAdvance(line[i], i + 1 < line.size() ? line[i + 1] : 0);
  }
  EXPECT_EQ((pen + 32) / 64, run.Width());
  EXPECT_EQ(shaper.TypedWidth(line), run.Width());
}

TEST_F(ShaperTest, LinesBreakBetweenWordsOrCellsAndCutWordsLongerThanTheLine) {
  const std::u32string words = U"The quick brown fox";
  const int upToQuick = shaper.Measure(U"The quick");
  struct Case { std::u32string text; int width; size_t fits; };
  const Case cases[] = {
      {words, shaper.Measure(words), words.size()},  // fits whole
      {words, upToQuick, 10},                           // "The quick " and the space stays on the line
      {words, upToQuick - 1, 4},                        // "The "
      {U"Unbreakable", shaper.Measure(U"Unbrea"), 6},   // a word longer than the line is cut
      {U"Unbreakable", 1, 1},                           // at least one character
      {U"\u6F22\u5B57\u6F22\u5B57", 3 * kCell, 3},      // between cells
      {U"ab\u6F22\u5B57", shaper.Measure(U"ab") + kCell, 3},
      {U"", 10, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shaper.FitOnLine(c.text, c.width), c.fits) << std::string(c.text.begin(), c.text.end()) << " " << c.width;
  }
}

TEST(ShaperFallback, ShapedGlyphsDrawTheSameMasksAsCharacters) {
  // A Japanese face without Hangul: the Korean run is shaped in the fallback face and its glyphs
  // draw exactly what PrepareCodepoint draws; Latin comes from the game's face.
  GlyphRenderer renderer;
  ASSERT_TRUE(renderer.OpenFace("IPAPGothic", false));
  renderer.SetPointSize(22);
  TextShaper shaper(renderer);
  shaper.SetCellWidth(kCell);
  const std::u32string text = U"Ab\uD55C\uAD6D";
  const ShapedRun run = shaper.Shape(text);
  ASSERT_EQ(run.glyphs.size(), text.size());
  for (const ShapedGlyph& g : run.glyphs) {
    SCOPED_TRACE(g.character);
    EXPECT_EQ(g.face > 0, g.character >= 2);
    renderer.PrepareCodepoint(text[g.character]);
    const auto expected = renderer.GlyphMask();
    shaper.PrepareGlyph(g);
    EXPECT_EQ(renderer.GlyphMask(), expected);
    EXPECT_NE(std::count(expected.begin(), expected.end(), 0), static_cast<long>(expected.size()));
  }
}

// The face of the UTF-8 pages: proportional Latin, but Greek and Cyrillic only as full-width forms.
class ProportionalLettersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(renderer.OpenFace("IPAPGothic", false));
    ASSERT_EQ(renderer.FaceFamily(), "IPAPGothic");
    renderer.SetPointSize(22);
    shaper.SetCellWidth(kCell);
  }
  GlyphRenderer renderer;
  TextShaper shaper{renderer};
};

TEST_F(ProportionalLettersTest, FullWidthScriptsComeFromAFaceWithProportionalForms) {
  // Letters of a script the face draws a whole em wide come from a fallback face; its proportional
  // Latin, digits, punctuation and kana stay. Without proportional letters every one stays.
  struct Case { char32_t c; bool fromFallback; };
  const Case cases[] = {{U'\u0438', true}, {U'\u0416', true}, {U'\u0451', true}, {U'\u03BF', true},
                        {U'\u03A9', true}, {U'a', false},     {U'W', false},      {U'\u00E9', false},
                        {U'7', false},      {U',', false},     {U'?', false},      {U'\u3042', false}};
  for (bool on : {false, true}) {
    renderer.SetLetterFaces(on ? GlyphRenderer::LetterFaces::Proportional : GlyphRenderer::LetterFaces::GameFace);
    for (const Case& c : cases) {
      uint32_t glyph = 0;
      const int face = renderer.FaceFor(c.c, &glyph);
      EXPECT_NE(glyph, 0u);
      EXPECT_EQ(face > 0, on && c.fromFallback) << std::hex << static_cast<uint32_t>(c.c) << " " << on;
    }
  }
  // In cells a Cyrillic or Greek letter takes the em; from the fallback, its proportional width.
  const int em = renderer.PixelHeight();
  const std::u32string words[] = {U"\u043E\u043A\u043D\u043E", U"\u03BB\u03BF\u03B3\u03BF\u03B9"};  // окно λογοι
  for (const std::u32string& word : words) {
    renderer.SetLetterFaces(GlyphRenderer::LetterFaces::GameFace);
    EXPECT_NEAR(shaper.Measure(word), static_cast<int>(word.size()) * em, static_cast<int>(word.size()));
    renderer.SetLetterFaces(GlyphRenderer::LetterFaces::Proportional);
    EXPECT_LT(shaper.Measure(word) * 4, static_cast<int>(word.size()) * em * 3);
  }
}

TEST_F(ProportionalLettersTest, ShapingTypingAndDrawingAgreeAcrossTheFaces) {
  renderer.SetLetterFaces(GlyphRenderer::LetterFaces::Proportional);
  const std::u32string line = U"\u041F\u0440\u0438\u0432\u0435\u0442, \u043A\u0430\u043A \u0434\u0435\u043B\u0430? "
                              U"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1! Caf\u00E9 \u3042\u6F22";
  const ShapedRun run = shaper.Shape(line);
  EXPECT_EQ(shaper.TypedWidth(line), run.Width());
  int64_t pen = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    EXPECT_EQ((pen + 32) / 64, run.characterX[i]) << i;
    pen += shaper.PairAdvance(line[i], i + 1 < line.size() ? line[i + 1] : 0);
  }
  for (const ShapedGlyph& g : run.glyphs) {
    SCOPED_TRACE(g.character);
    uint32_t glyph = 0;
    EXPECT_EQ(g.face, renderer.FaceFor(line[g.character], &glyph));
    renderer.PrepareCodepoint(line[g.character]);
    const auto expected = renderer.GlyphMask();
    shaper.PrepareGlyph(g);
    EXPECT_EQ(renderer.GlyphMask(), expected);
  }
}

TEST_F(ProportionalLettersTest, SwitchingLetsNoCachedLetterOrAdvanceStay) {
  renderer.RebuildCache();
  renderer.PrepareCodepoint(U'\u0416');  // Ж, cached in its full-width form
  const auto fullWidth = renderer.GlyphMask();
  const int32_t cellAdvance = shaper.PairAdvance(U'\u0416', U'\u0416');
  renderer.SetLetterFaces(GlyphRenderer::LetterFaces::Proportional);
  renderer.PrepareCodepoint(U'\u0416');
  EXPECT_NE(renderer.GlyphMask(), fullWidth);
  GlyphRenderer fresh;
  ASSERT_TRUE(fresh.OpenFace("IPAPGothic", false));
  fresh.SetPointSize(22);
  fresh.SetLetterFaces(GlyphRenderer::LetterFaces::Proportional);
  fresh.PrepareCodepoint(U'\u0416');
  EXPECT_EQ(renderer.GlyphMask(), fresh.GlyphMask());
  EXPECT_NE(shaper.PairAdvance(U'\u0416', U'\u0416'), cellAdvance);
  renderer.SetLetterFaces(GlyphRenderer::LetterFaces::GameFace);
  renderer.PrepareCodepoint(U'\u0416');
  EXPECT_EQ(renderer.GlyphMask(), fullWidth);
  EXPECT_EQ(shaper.PairAdvance(U'\u0416', U'\u0416'), cellAdvance);
}

}  // namespace
}  // namespace glomix
