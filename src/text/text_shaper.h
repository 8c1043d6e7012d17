#pragma once
// Proportional text: runs of Unicode characters shaped with HarfBuzz in the glyph renderer's faces
// at its current pixel size, so Latin, Cyrillic and Greek stand at the font's real advances with
// kerning. Full-width characters (kana, kanji, Hangul, CJK punctuation and full-width forms) keep
// their cells. Each character is shaped in the face that draws it: the game's face, or the
// fallback face the renderer finds for it.
//
// Positions are summed in 1/64 pixel and rounded only where a glyph is placed, so a line typed one
// character at a time (PairAdvance) lands where the whole line shaped at once (Shape) does.
// Ligatures are off for the same reason: typing cannot draw two characters as one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace glomix {

class GlyphRenderer;

// Characters laid out in full-width cells rather than at their advance.
bool KeepsCell(char32_t c);
// Characters after which a line may break (spaces) and full-width characters, between which it may.
bool IsBreakSpace(char32_t c);

struct ShapedGlyph {
  int face = -1;            // the renderer's face number; -1 when no face has the character
  uint32_t glyphIndex = 0;
  int x = 0;                // the glyph's origin in pixels from the run's start (offsets applied)
  int y = 0;                // pixels down from the baseline (marks placed by the font)
  size_t character = 0;     // index of the first character of the text it draws
};

struct ShapedRun {
  std::vector<ShapedGlyph> glyphs;
  std::vector<int> characterX;  // pen position before each character, then the run's width
  int Width() const { return characterX.empty() ? 0 : characterX.back(); }
};

class TextShaper {
 public:
  explicit TextShaper(GlyphRenderer& renderer);
  ~TextShaper();
  TextShaper(const TextShaper&) = delete;
  TextShaper& operator=(const TextShaper&) = delete;

  // The width of a full-width cell in pixels (what a kanji advances in the message window).
  void SetCellWidth(int pixels);
  int CellWidth() const { return cellWidth_; }

  ShapedRun Shape(std::u32string_view text);
  int Measure(std::u32string_view text);
  // How many characters of `text` go on a line `maxWidth` pixels wide: the whole text when it fits,
  // else up to the last break between words (the spaces stay on the line) or between full-width
  // characters that fits, else (one word longer than the line) as many characters as fit, at
  // least one.
  size_t FitOnLine(std::u32string_view text, int maxWidth);

  // The advance of `c` in 1/64 pixel when `next` follows it (0: nothing follows), kerning
  // included: what typing adds to its pen before placing `next`.
  int32_t PairAdvance(char32_t c, char32_t next);
  // The width of `text` typed pair by pair: Measure's answer from PairAdvance's remembered pairs.
  int TypedWidth(std::u32string_view text);

  // Makes the renderer's masks describe a shaped glyph (its DrawGlyph then draws it).
  void PrepareGlyph(const ShapedGlyph& glyph);

 private:
  struct HarfBuzzState;
  // Appends the glyphs of `text` to `run`, pens in 1/64 pixel from `pen`; returns the pen after it.
  int64_t ShapeInto(std::u32string_view text, size_t first, int64_t pen, ShapedRun& run,
                    std::vector<int64_t>& characterPen);

  GlyphRenderer& renderer_;
  std::unique_ptr<HarfBuzzState> hb_;
  int cellWidth_ = 24;
};

}  // namespace glomix
