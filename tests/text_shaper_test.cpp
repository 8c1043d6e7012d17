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

}  // namespace
}  // namespace glomix
