#include "text/text_shaper.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "text/glyph_renderer.h"

namespace glomix {

namespace {

int PixelsFrom64(int64_t units) { return static_cast<int>((units + (units >= 0 ? 32 : -32)) / 64); }

// Kerning stays; ligatures go (see the header).
const hb_feature_t kFeatures[] = {
    {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
};

}  // namespace

bool KeepsCell(char32_t c) {
  struct Range { char32_t first, last; };
  static constexpr Range kCells[] = {
      {0x1100, 0x115F},   // Hangul leading jamo
      {0x2E80, 0x303E},   // CJK radicals, ideographic description, CJK symbols and punctuation
      {0x3041, 0x33FF},   // kana, bopomofo, Hangul compatibility jamo, CJK compatibility
      {0x3400, 0x4DBF},   // CJK extension A
      {0x4E00, 0x9FFF},   // CJK unified ideographs
      {0xA000, 0xA4CF},   // Yi
      {0xA960, 0xA97F},   // Hangul jamo extended A
      {0xAC00, 0xD7A3},   // Hangul syllables
      {0xF900, 0xFAFF},   // CJK compatibility ideographs
      {0xFE10, 0xFE19},   // vertical forms
      {0xFE30, 0xFE6F},   // CJK compatibility forms, small form variants
      {0xFF00, 0xFF60},   // full-width forms
      {0xFFE0, 0xFFE6},   // full-width signs
      {0x20000, 0x3FFFD}, // the supplementary ideographic planes
  };
  for (const Range& r : kCells) {
    if (c >= r.first && c <= r.last) return true;
  }
  return false;
}

bool IsBreakSpace(char32_t c) { return c == U' ' || c == U'\t' || (c >= 0x2000 && c <= 0x200A) || c == 0x3000; }

struct TextShaper::HarfBuzzState {
  struct Font {
    hb_font_t* font = nullptr;
    FT_Face face = nullptr;
    int pixels = 0;
  };
  std::unordered_map<int, Font> fonts;
  hb_buffer_t* buffer = hb_buffer_create();
  // PairAdvance's answers at one pixel height, cell width and choice of letter faces.
  std::unordered_map<uint64_t, int32_t> pairs;
  int pairsPixels = 0, pairsCell = 0;
  GlyphRenderer::LetterFaces pairsLetters = GlyphRenderer::LetterFaces::GameFace;

  ~HarfBuzzState() {
    for (auto& [number, f] : fonts) hb_font_destroy(f.font);
    hb_buffer_destroy(buffer);
  }

  // The HarfBuzz font over face `number` at the renderer's size; null when the face cannot open.
  hb_font_t* FontFor(GlyphRenderer& renderer, int number) {
    FT_Face face = renderer.FaceAtCurrentSize(number);
    if (!face) return nullptr;
    Font& f = fonts[number];
    if (f.face != face) {  // first use, or the renderer closed the face and opened it again
      if (f.font) hb_font_destroy(f.font);
      f.font = hb_ft_font_create_referenced(face);
      f.face = face;
      f.pixels = renderer.PixelHeight();
    } else if (f.pixels != renderer.PixelHeight()) {
      hb_ft_font_changed(f.font);
      f.pixels = renderer.PixelHeight();
    }
    return f.font;
  }
};

TextShaper::TextShaper(GlyphRenderer& renderer) : renderer_(renderer), hb_(std::make_unique<HarfBuzzState>()) {}

TextShaper::~TextShaper() = default;

void TextShaper::SetCellWidth(int pixels) { cellWidth_ = std::max(pixels, 0); }

int64_t TextShaper::ShapeInto(std::u32string_view text, size_t first, int64_t pen, ShapedRun& run,
                              std::vector<int64_t>& characterPen) {
  size_t i = first;
  while (i < text.size()) {
    uint32_t glyphIndex = 0;
    const int face = renderer_.FaceFor(text[i], &glyphIndex);
    if (KeepsCell(text[i])) {
      run.glyphs.push_back({face, glyphIndex, PixelsFrom64(pen), 0, i});
      characterPen[i] = pen;
      pen += int64_t{cellWidth_} * 64;
      ++i;
      continue;
    }
    // A run of proportional characters drawn by one face; characters no face has are shaped in the
    // game's face (its empty glyph and advance).
    const int runFace = std::max(face, 0);
    size_t end = i + 1;
    while (end < text.size() && !KeepsCell(text[end])) {
      uint32_t unused = 0;
      if (std::max(renderer_.FaceFor(text[end], &unused), 0) != runFace) break;
      ++end;
    }
    hb_font_t* font = hb_->FontFor(renderer_, runFace);
    if (!font) {
      for (; i < end; ++i) characterPen[i] = pen;
      continue;
    }
    hb_buffer_t* buffer = hb_->buffer;
    hb_buffer_clear_contents(buffer);
    // The whole text goes in as context, the run alone is shaped.
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()),
                        static_cast<unsigned>(i), static_cast<int>(end - i));
    hb_buffer_guess_segment_properties(buffer);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);  // typing goes left to right
    hb_shape(font, buffer, kFeatures, std::size(kFeatures));
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
    for (size_t c = i; c < end; ++c) characterPen[c] = -1;
    for (unsigned g = 0; g < count; ++g) {
      const size_t character = info[g].cluster;
      if (character < end && characterPen[character] < 0) characterPen[character] = pen;
      run.glyphs.push_back({runFace, info[g].codepoint, PixelsFrom64(pen + position[g].x_offset),
                            -PixelsFrom64(position[g].y_offset), character});
      pen += position[g].x_advance;
    }
    // Characters inside a cluster (a base and its marks) stand where the cluster does.
    for (size_t c = i; c < end; ++c) {
      if (characterPen[c] < 0) characterPen[c] = c > i ? characterPen[c - 1] : pen;
    }
    i = end;
  }
  return pen;
}

ShapedRun TextShaper::Shape(std::u32string_view text) {
  ShapedRun run;
  std::vector<int64_t> pens(text.size() + 1, 0);
  pens[text.size()] = ShapeInto(text, 0, 0, run, pens);
  run.characterX.reserve(pens.size());
  for (int64_t pen : pens) run.characterX.push_back(PixelsFrom64(pen));
  return run;
}

int TextShaper::Measure(std::u32string_view text) { return Shape(text).Width(); }

size_t TextShaper::FitOnLine(std::u32string_view text, int maxWidth) {
  const ShapedRun run = Shape(text);
  const size_t n = text.size();
  if (n == 0) return 0;
  // The width of the first k characters without the spaces they end in.
  auto inkWidth = [&](size_t k) {
    while (k > 0 && IsBreakSpace(text[k - 1])) --k;
    return run.characterX[k];
  };
  if (inkWidth(n) <= maxWidth) return n;
  for (size_t k = n - 1; k >= 1; --k) {
    const bool afterSpace = IsBreakSpace(text[k - 1]) && !IsBreakSpace(text[k]);
    const bool besideCell = KeepsCell(text[k - 1]) || KeepsCell(text[k]);
    if ((afterSpace || besideCell) && inkWidth(k) <= maxWidth) return k;
  }
  // One word longer than the line: cut it where it stops fitting.
  size_t k = 1;
  while (k < n && run.characterX[k + 1] <= maxWidth) ++k;
  return k;
}

int32_t TextShaper::PairAdvance(char32_t c, char32_t next) {
  if (KeepsCell(c)) return cellWidth_ * 64;
  if (hb_->pairsPixels != renderer_.PixelHeight() || hb_->pairsCell != cellWidth_ ||
      hb_->pairsLetters != renderer_.Letters()) {
    hb_->pairs.clear();
    hb_->pairsPixels = renderer_.PixelHeight();
    hb_->pairsCell = cellWidth_;
    hb_->pairsLetters = renderer_.Letters();
  }
  const uint64_t key = uint64_t{c} << 32 | next;
  if (auto found = hb_->pairs.find(key); found != hb_->pairs.end()) return found->second;
  const char32_t text[2] = {c, next};
  ShapedRun run;
  std::vector<int64_t> pens(3, 0);
  const size_t length = next != 0 ? 2 : 1;
  pens[length] = ShapeInto(std::u32string_view(text, length), 0, 0, run, pens);
  const auto advance = static_cast<int32_t>(pens[1]);
  if (hb_->pairs.size() >= 65536) hb_->pairs.clear();  // bounded
  hb_->pairs[key] = advance;
  return advance;
}

int TextShaper::TypedWidth(std::u32string_view text) {
  int64_t pen = 0;
  for (size_t i = 0; i < text.size(); ++i) pen += PairAdvance(text[i], i + 1 < text.size() ? text[i + 1] : 0);
  return PixelsFrom64(pen);
}

void TextShaper::PrepareGlyph(const ShapedGlyph& glyph) {
  renderer_.PrepareFaceGlyph(std::max(glyph.face, 0), glyph.glyphIndex);
}

}  // namespace glomix
